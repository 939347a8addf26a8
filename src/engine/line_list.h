#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_version.h"
#include "engine/large_buffer.h"
#include "engine/progress.h"

// A file's decoded UTF-8 text as an ordered list of lines, each ending in its
// one LF except possibly the last. The lines are views into one buffer, so a
// large file costs one copy of its text plus sixteen bytes a line. A replaced
// line's text takes the line's place when it is shorter, else it goes into a
// second buffer after the others: no line gets an allocation of its own.
//
// A U+FEFF that starts the text is the file's byte-order mark, its signature:
// no line holds it, so line 1 is searched, numbered and emptied like any
// other, and the writer puts the mark back in front.
class LineList {
public:
    // U+FEFF in UTF-8.
    static constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

    LineList() = default;
    // Cuts `text`, whose line ends are already single LFs, after every LF,
    // in pieces of a few MiB, reporting the end of decoding between them.
    // `version_read`: the file and version the text was read from.
    explicit LineList(FileText text, Progress& progress = Progress::none(),
                      const std::optional<FileVersion>& version_read = std::nullopt);
    explicit LineList(std::string_view text) : LineList(FileText(text)) {}

    bool hasByteOrderMark() const noexcept { return byte_order_mark_; }
    // The file and version the text was read from, when it was read from a
    // file (none for a list made from text): the write replaces the file only
    // while it is still that version.
    const std::optional<FileVersion>& versionRead() const noexcept { return version_read_; }
    std::size_t size() const noexcept { return lines_.size(); }
    bool empty() const noexcept { return lines_.empty(); }
    std::string_view operator[](std::size_t index) const noexcept;
    void replace(std::size_t index, std::string_view text);

    // Hands `write(piece, first_line)` the lines' whole text in order, in
    // pieces that are runs of consecutive lines lying side by side in storage,
    // of at most bytes_between_reports bytes unless one line is longer.
    template <typename Write>
    void forEachRun(Write&& write) const;

    // The lines' text, without the byte-order mark.
    std::string joined() const;

    // Empties the list, giving its memory back a step at a time with
    // `between` called after each step, where freeing it at once would hold
    // the caller noticeably (a file of a GiB under Windows).
    void releaseInSteps(const std::function<void()>& between);

private:
    // `begin` with the top bit set is a position in replaced_ instead of text_.
    struct Line {
        std::size_t begin;
        std::size_t length;
    };
    static constexpr std::size_t replaced_flag = ~(~std::size_t{0} >> 1);

    FileText text_;
    bool byte_order_mark_ = false;
    std::optional<FileVersion> version_read_;
    std::vector<Line, LargeBufferAllocator<Line>> lines_;
    std::string replaced_;
};

inline std::string_view LineList::operator[](std::size_t index) const noexcept {
    const Line& line = lines_[index];
    if (line.begin & replaced_flag) return std::string_view(replaced_).substr(line.begin & ~replaced_flag, line.length);
    return std::string_view(text_).substr(line.begin, line.length);
}

template <typename Write>
void LineList::forEachRun(Write&& write) const {
    std::size_t index = 0;
    while (index < lines_.size()) {
        const std::size_t first = index;
        if (lines_[index].begin & replaced_flag) {
            ++index;
        } else {
            std::size_t end = lines_[index].begin + lines_[index].length;
            ++index;
            while (index < lines_.size() && lines_[index].begin == end &&
                   end - lines_[first].begin < bytes_between_reports) {
                end += lines_[index].length;
                ++index;
            }
            const std::size_t begin = lines_[first].begin;
            if (end > begin) write(std::string_view(text_).substr(begin, end - begin), first);
            continue;
        }
        const std::string_view piece = (*this)[first];
        if (!piece.empty()) write(piece, first);
    }
}
