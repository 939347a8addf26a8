#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/progress.h"

// The name of the encoding that `bytes`, the whole of `file`, are in: UTF-8
// when they are well-formed UTF-8 beyond ASCII, else the detector's best
// guess, which `hint` (the platform's legacyEncodingHint()) may overrule for a
// short East Asian text. None when the detector names nothing. Reports
// detecting, in bytes. Throws FileError naming `file` when the detector runs
// out of memory.
std::optional<std::string> detectEncoding(const std::filesystem::path& file, std::string_view bytes,
                                          const std::optional<std::string>& hint,
                                          Progress& progress = Progress::none());
