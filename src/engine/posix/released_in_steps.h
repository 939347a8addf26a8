#pragma once

#include <functional>

#include "engine/native_file.h"

// Closes `fd`; a file left without a name and reached by no other descriptor
// is first cut shorter in steps, `between_pieces` called between them.
void releaseInSteps(NativeFile& fd, const std::function<void()>& between_pieces);
