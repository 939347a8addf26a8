/*
 * Bases the legacy encoding hint on the system's active ANSI code page.
 */
#include <windows.h>

#include "engine/encoding_hint.h"

std::optional<std::string> legacyEncodingHint() { return hintForCodePage(GetACP()); }
