/*
 * Rounds the buffer inward to whole 2 MiB pages and advises the kernel on those alone; without
 * MADV_HUGEPAGE it does nothing.
 */
#include "engine/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

void adviseHugePages([[maybe_unused]] const void* data, [[maybe_unused]] std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t huge_page = 2 * 1024 * 1024;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // A buffer from 3 MiB to 9 MiB gives 4 MiB to 8 MiB.
    const std::uintptr_t begin = (start + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = (start + size) & ~(huge_page - 1);
    // A refusal leaves ordinary pages, which work as well, only slower.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}
