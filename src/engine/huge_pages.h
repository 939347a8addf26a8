#pragma once

#include <cstddef>

// Asks the kernel to back the 2 MiB-aligned inside of a large buffer with huge
// pages. Touching fresh memory then costs one fault per 2 MiB instead of one
// per 4 KiB page, and scans over it miss the TLB far less. Only advice: where
// the system has no huge pages nothing changes.
void adviseHugePages(const void* data, std::size_t size) noexcept;
