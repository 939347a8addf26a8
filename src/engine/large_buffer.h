#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <string>

// A block of `bytes` for a large buffer: from 2 MiB on, it starts on a 2 MiB
// boundary and spans whole 2 MiB, asked to be backed by huge pages, so that
// touching it costs one fault per 2 MiB instead of one per 4 KiB page (on a
// virtual machine these dominated), and scans over it miss the TLB less.
// Throws std::bad_alloc.
void* allocateLarge(std::size_t bytes);
// Asks for huge pages over the whole 2 MiB pages within any block of memory,
// for a large buffer that does not come from allocateLarge; only advice,
// which a system without them ignores.
void adviseHugePages(const void* block, std::size_t bytes) noexcept;
// Gives back a block from allocateLarge of the same size.
void freeLarge(void* block, std::size_t bytes) noexcept;
// Gives the memory of the whole pages within `bytes` from `start`, inside one
// block from allocateLarge, back to the system a step at a time, calling
// `between` after each step; their content is gone, and the block is still
// freed with freeLarge, which then has little left to do. Does nothing where
// freeing a block at once takes no time worth cutting (huge pages).
void releaseLargeInSteps(void* start, std::size_t bytes, const std::function<void()>& between);

// For the buffers that hold a whole file.
template <typename T>
struct LargeBufferAllocator {
    using value_type = T;

    LargeBufferAllocator() = default;
    template <typename U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(allocateLarge(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { freeLarge(block, count * sizeof(T)); }

    template <typename U>
    bool operator==(const LargeBufferAllocator<U>&) const noexcept {
        return true;
    }
};

// A file's bytes or its decoded text.
using FileText = std::basic_string<char, std::char_traits<char>, LargeBufferAllocator<char>>;
