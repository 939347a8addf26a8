#include "engine/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t huge_page = 2 * 1024 * 1024;

std::uintptr_t roundUp(std::uintptr_t value) { return (value + huge_page - 1) & ~std::uintptr_t{huge_page - 1}; }

}  // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes < huge_page) return ::operator new(bytes);
    const std::size_t length = roundUp(bytes);
    if (length < bytes || length + huge_page < length) throw std::bad_alloc();
    // One huge page more than needed, then the ends cut away around an aligned block.
    void* const mapped = ::mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t block = roundUp(start);
    const std::uintptr_t end = start + length + huge_page;
    if (block > start) ::munmap(mapped, block - start);
    ::munmap(reinterpret_cast<void*>(block + length), end - (block + length));
    adviseHugePages(reinterpret_cast<void*>(block), length);
    return reinterpret_cast<void*>(block);
}

void adviseHugePages(const void* block, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = roundUp(begin);
    const std::uintptr_t end = (begin + bytes) & ~std::uintptr_t{huge_page - 1};
    // Whole pages of the block only: the memory around it is someone else's.
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

// Huge pages: 1 GiB goes back in a few milliseconds.
void releaseLargeInSteps(void*, std::size_t, const std::function<void()>&) {}

void freeLarge(void* block, std::size_t bytes) noexcept {
    if (bytes < huge_page) {
        ::operator delete(block);
    } else {
        ::munmap(block, roundUp(bytes));
    }
}
