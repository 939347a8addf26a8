#include "engine/large_buffer.h"

// The heap serves large blocks from their own mappings already; large pages
// would need a privilege that users do not have.
void* allocateLarge(std::size_t bytes) { return ::operator new(bytes); }

void freeLarge(void* block, std::size_t) noexcept { ::operator delete(block); }
