#pragma once

#include <string_view>

#include "engine/large_buffer.h"

// Turns every line end of `text` (CR LF, lone CR, lone LF) into one LF, in
// place: CR CR LF is two line ends, and so is LF CR.
void normaliseLineEnds(FileText& text);

// The line end that every line of a rewritten file gets on this system.
std::string_view platformLineEnd() noexcept;
