#pragma once

#include "engine/large_buffer.h"

// Turns every line end of `text` (CR LF, lone CR, lone LF) into one LF, in
// place: CR CR LF is two line ends, and so is LF CR.
void normaliseLineEnds(FileText& text);
