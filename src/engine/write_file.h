#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/line_list.h"
#include "engine/progress.h"

// writeFile for a caller that finishes the file itself: `finishing` is taken
// the moment the new content is in place, and the caller holds it on.
void writeFile(const std::filesystem::path& fn, const LineList& content, const std::optional<std::string>& coding,
               Progress& progress, std::optional<Progress::Finishing>& finishing);
