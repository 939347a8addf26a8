#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_turn.h"
#include "engine/text_finder.h"

namespace {

// The replacement reports between batches of this many lines.
constexpr std::size_t lines_per_report = 64 * 1024;

// The positions of the lines that hold the search text, in order. Lines that
// lie side by side in storage are searched as one text, one search per line
// found instead of one per line: such lines hold an LF only at their end, so
// no occurrence crosses from one into the next. A search text with an LF
// before its last character could; it is searched line by line.
std::vector<std::size_t> linesHolding(const LineList& content, std::string_view search, const TextFinder& finder,
                                      Progress& progress) {
    const std::uint64_t total = 2 * std::uint64_t{content.size()};
    std::vector<std::size_t> lines;
    if (search.find('\n') < search.size() - 1) {
        for (std::size_t line = 0; line < content.size(); ++line) {
            if (line % lines_per_report == 0) progress.advance(Progress::Stage::replacing, line, total);
            if (finder.find(content[line], 0) != std::string_view::npos) lines.push_back(line);
        }
        return lines;
    }
    std::size_t searched = 0;
    std::size_t next_report = 0;
    content.forEachRun([&](std::string_view run, std::size_t first_line) {
        if (searched >= next_report) {
            progress.advance(Progress::Stage::replacing, first_line, total);
            next_report = searched + bytes_between_reports;
        }
        searched += run.size();
        std::size_t line = first_line;
        std::size_t line_begin = 0;  // where `line` starts in `run`
        for (std::size_t found = finder.find(run, 0); found != std::string_view::npos;) {
            while (found >= line_begin + content[line].size()) line_begin += content[line++].size();
            lines.push_back(line);
            line_begin += content[line++].size();
            if (line_begin == run.size()) break;
            found = finder.find(run, line_begin);
        }
    });
    return lines;
}

// A touched line that holds nothing but blanks (U+0020) and one LF leaves the file.
bool onlyBlanksAndLineEnd(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos || line[first] != '\n') return false;
    return line.find_first_not_of(' ', first + 1) == std::string_view::npos;
}

}  // namespace

// Progress in lines, two passes: finding the lines that hold the search text
// (0 to the line count), then changing them (the line count to twice that).
LineReplacement replaceInLines(LineList& content, std::string_view search, std::string_view replacement,
                               Progress& progress) {
    LineReplacement result;
    if (search.empty()) return result;
    const TextFinder finder(search);
    const std::vector<std::size_t> holding = linesHolding(content, search, finder, progress);
    const std::uint64_t total = 2 * std::uint64_t{content.size()};
    result.line_number.reserve(holding.size());
    std::string changed;  // one buffer for every changed line, which the list copies
    for (std::size_t index = 0; index < holding.size(); ++index) {
        const std::size_t position = holding[index];
        if (index % lines_per_report == 0) progress.advance(Progress::Stage::replacing, content.size() + position, total);
        const std::string_view line = content[position];
        std::size_t found = finder.find(line, 0);

        changed.clear();
        std::size_t copied = 0;
        do {
            changed.append(line, copied, found - copied);
            changed.append(replacement);
            ++result.count;
            copied = found + finder.size();
            found = finder.find(line, copied);
        } while (found != std::string_view::npos);
        changed.append(line, copied);

        result.line_number.push_back(std::to_string(position + 1));
        if (onlyBlanksAndLineEnd(changed)) changed.clear();
        content.replace(position, changed);
    }
    return result;
}
