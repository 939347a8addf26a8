#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "engine/file_version.h"

// The files a write makes beside a file are named
// `.<name of the file>.<kind>-<identity>-XXXXXX`: the identity (device or
// volume, and file id, in hexadecimal) says whose they are, whatever name
// reached the file, and the name only helps a user see it. They are found
// by the identity alone, never by the name, which is cut.

// `name` cut to at most `units` code units, never inside a character (UTF-8
// here, a UTF-16 surrogate pair on Windows).
std::filesystem::path::string_type cutOnCharacter(std::filesystem::path::string_type name, std::size_t units);

// `.<name of beside, cut>.<kind>-<identity of owner>-`, to which a random
// suffix of `leftover_suffix_length` letters or digits is added.
std::filesystem::path::string_type leftoverStem(const std::filesystem::path& beside, std::string_view kind,
                                                const FileVersion& owner);

inline constexpr std::size_t leftover_suffix_length = 6;

// Whether the file name `name` is one that leftoverStem gives for `kind`
// and `owner`; the letter case of its ASCII part does not matter, as on
// Windows' file systems.
bool isLeftoverOf(const std::filesystem::path& name, std::string_view kind, const FileVersion& owner);
