#pragma once

#include <cstddef>

// Fresh memory costs a page fault at its first touch, once per 4 KiB (15 µs
// each on a virtual machine): the report of five million line numbers, 170
// MiB of wide characters, took 0.6 s in them alone. Asks for huge pages over
// the whole 2 MiB pages within the block; only advice, which a system without
// them ignores.
void adviseHugePages(const void* block, std::size_t bytes) noexcept;
