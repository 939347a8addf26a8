#include "engine/large_buffer.h"

#include <windows.h>

#include <cstdint>

// Large blocks come from their own mappings, as the heap would make them, so
// that their pages can be given back in steps: freeing 1 GiB of 4 KiB pages at
// once takes 0.2 s. Large pages would need a privilege that users do not have.
namespace {

constexpr std::size_t own_mapping = 2 * 1024 * 1024;
constexpr std::uintptr_t page = 4096;

}  // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes < own_mapping) return ::operator new(bytes);
    void* const block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!block) throw std::bad_alloc();
    return block;
}

void adviseHugePages(const void*, std::size_t) noexcept {}

void freeLarge(void* block, std::size_t bytes) noexcept {
    if (bytes < own_mapping) {
        ::operator delete(block);
    } else {
        VirtualFree(block, 0, MEM_RELEASE);
    }
}

void releaseLargeInSteps(void* start, std::size_t bytes, const std::function<void()>& between) {
    constexpr std::uintptr_t step = 32 * 1024 * 1024;
    if (bytes < own_mapping) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t at = (begin + page - 1) & ~(page - 1);
    const std::uintptr_t end = (begin + bytes) & ~(page - 1);
    while (at < end) {
        const std::uintptr_t size = end - at < step ? end - at : step;
        VirtualFree(reinterpret_cast<void*>(at), size, MEM_DECOMMIT);
        at += size;
        between();
    }
}
