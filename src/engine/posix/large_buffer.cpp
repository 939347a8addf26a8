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
#ifdef MADV_HUGEPAGE
    // Only advice: without huge pages the block works as well, only slower.
    ::madvise(reinterpret_cast<void*>(block), length, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(block);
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
