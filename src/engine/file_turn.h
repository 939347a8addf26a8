#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_list.h"
#include "engine/progress.h"

// One file's turn of a run, in its four steps and whole. Text is UTF-8
// throughout; an absent encoding name stands for the locale's encoding. Each
// step reports to `progress` between the pieces of its work, and may stop
// there (RunStopped) until the file's new content is in place. Failures are
// FileError, naming the file.

// The file's encoding as detected, or none for text the locale's encoding reads.
std::optional<std::string> getCoding(const std::filesystem::path& fn, Progress& progress = Progress::none());

// The file's text in `coding`, its line ends made LF.
LineList getContent(const std::filesystem::path& fn, const std::optional<std::string>& coding,
                    Progress& progress = Progress::none());

// What replaceInLines hands back besides the changed list.
struct LineReplacement {
    std::uint64_t count = 0;
    std::vector<std::string> line_number;  // decimal, counted from 1, rising
};

LineReplacement replaceInLines(LineList& content, std::string_view search, std::string_view replacement,
                               Progress& progress = Progress::none());

// Puts `content` in place of the file, in `coding`, with the platform's line
// ends. A stop before the new content is in place leaves the file as it was;
// after that the file is finished first.
void writeFile(const std::filesystem::path& fn, const LineList& content, const std::optional<std::string>& coding,
               Progress& progress = Progress::none());

// What a report of the file's turn needs.
struct FileTurn {
    std::optional<std::string> coding;
    LineReplacement found;
};

// The four steps, the file written only when the search text was found. Once
// the new content is in place, the rest of the turn (freeing the text in
// steps, with a report between them) finishes the file and never stops.
FileTurn replaceInFile(const std::filesystem::path& fn, std::string_view search, std::string_view replacement,
                       Progress& progress = Progress::none());
