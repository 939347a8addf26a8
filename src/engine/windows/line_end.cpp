/*
 * Gives CR LF, the line end that Windows text files use.
 */
#include "engine/line_ends.h"

std::string_view platformLineEnd() noexcept { return "\r\n"; }
