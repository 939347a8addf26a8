#include "engine/line_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/text_finder.h"

namespace {

// The LFs in `text`, a piece at a time.
std::size_t countLineFeeds(std::string_view text, Progress& progress) {
    std::size_t count = 0;
    for (std::size_t from = 0; from < text.size(); from += bytes_between_reports) {
        progress.advance(Progress::Stage::decoding, text.size(), text.size());
        const std::string_view piece = text.substr(from, bytes_between_reports);
        for (std::size_t at = findByte(piece, '\n'); at != std::string_view::npos; at = findByte(piece, '\n', at + 1)) {
            ++count;
        }
    }
    return count;
}

}  // namespace

LineList::LineList(FileText text, Progress& progress, const std::optional<FileVersion>& version_read)
    : text_(std::move(text)),
      byte_order_mark_(std::string_view(text_).starts_with(byte_order_mark)),
      version_read_(version_read) {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    // Counting first costs one more scan but spares the growing vector's
    // copies, which on a large file cost more.
    lines_.reserve(countLineFeeds(text_, progress) + 1);
    // The mark stays in the buffer, outside every line.
    std::size_t begin = byte_order_mark_ ? byte_order_mark.size() : 0;
    std::size_t next_report = begin + bytes_between_reports;
    while (begin < size) {
        if (begin >= next_report) {
            progress.advance(Progress::Stage::decoding, size, size);
            next_report = begin + bytes_between_reports;
        }
        const std::size_t lf = findByte({data, std::min(size, next_report)}, '\n', begin);
        const std::size_t end = lf != std::string_view::npos ? lf + 1 : std::min(size, next_report);
        if (lf != std::string_view::npos || end == size) {
            lines_.push_back({begin, end - begin});
            begin = end;
        } else {
            // A line that goes on past this piece.
            const std::size_t rest = findByte({data, size}, '\n', end);
            const std::size_t line_end = rest != std::string_view::npos ? rest + 1 : size;
            lines_.push_back({begin, line_end - begin});
            begin = line_end;
        }
    }
}

void LineList::replace(std::size_t index, std::string_view text) {
    Line& line = lines_[index];
    if (text.empty()) {
        line = {0, 0};  // an emptied line needs no storage
    } else if (!(line.begin & replaced_flag) && text.size() < line.length) {
        // A shorter text takes the line's place: a deletion costs no memory.
        // The line then no longer meets the next one in storage, so a run of
        // lines side by side holds a changed line at most as its last.
        std::memmove(text_.data() + line.begin, text.data(), text.size());
        line.length = text.size();
    } else {
        // A line replaced again leaves its former text behind, unused.
        line = {replaced_.size() | replaced_flag, text.size()};
        replaced_ += text;
    }
}

void LineList::releaseInSteps(const std::function<void()>& between) {
    // Moved out first, so that nothing writes into them once their pages are
    // gone, and freed when these go out of scope.
    FileText text = std::move(text_);
    std::vector<Line, LargeBufferAllocator<Line>> lines = std::move(lines_);
    *this = LineList();
    releaseLargeInSteps(text.data(), text.capacity(), between);
    releaseLargeInSteps(lines.data(), lines.capacity() * sizeof(Line), between);
}

std::string LineList::joined() const {
    std::string text;
    forEachRun([&](std::string_view piece, std::size_t) { text += piece; });
    return text;
}
