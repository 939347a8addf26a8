#pragma once

#include <string_view>

#include "engine/large_buffer.h"
#include "engine/progress.h"

// Turns every line end of `text` (CR LF, lone CR, lone LF) into one LF, in
// place: CR CR LF is two line ends, and so is LF CR. Goes in pieces of a few
// MiB, reporting the end of decoding between them.
void normaliseLineEnds(FileText& text, Progress& progress = Progress::none());

// The line end that every line of a rewritten file gets on this system.
std::string_view platformLineEnd() noexcept;
