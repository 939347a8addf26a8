#pragma once

#include <filesystem>

// A name as the system's calls take it at any length: whole, with . and ..
// resolved, and in the \\?\ form, which lifts the limit of MAX_PATH. A name
// that is in that form already is taken as it stands, as the system does.
std::filesystem::path wholeName(const std::filesystem::path& name);

// The name of an open file as its folder holds it: symbolic links and
// junctions followed, each part spelt as stored (not in another letter case,
// nor as a short 8.3 name), whole, in the \\?\ form. Empty, with the cause in
// `error`, when the system cannot tell.
std::filesystem::path finalName(void* file, const std::filesystem::path& opened_as, unsigned long& error);

// A whole name as a user would type it, for messages.
std::filesystem::path shownName(const std::filesystem::path& name);
