#include "app/huge_pages.h"

// Large pages need a privilege that users do not have.
void adviseHugePages(const void*, std::size_t) noexcept {}
