#pragma once

#include <string>

// Turns every line end of `text` (CR LF, lone CR, lone LF) into one LF, in
// place: CR CR LF is two line ends, and so is LF CR.
void normaliseLineEnds(std::string& text);
