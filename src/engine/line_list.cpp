#include "engine/line_list.h"

#include <cstring>
#include <utility>

LineList::LineList(FileText text)
    : text_(std::move(text)), byte_order_mark_(std::string_view(text_).starts_with(byte_order_mark)) {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    // Counting first costs one more scan but spares the growing vector's
    // copies, which on a large file cost more.
    std::size_t count = 0;
    for (const char* at = data; (at = static_cast<const char*>(std::memchr(at, '\n', data + size - at))); ++at) ++count;
    lines_.reserve(count + 1);
    // The mark stays in the buffer, outside every line.
    std::size_t begin = byte_order_mark_ ? byte_order_mark.size() : 0;
    while (begin < size) {
        const void* lf = std::memchr(data + begin, '\n', size - begin);
        const std::size_t end = lf ? static_cast<const char*>(lf) - data + 1 : size;
        lines_.push_back({begin, end - begin});
        begin = end;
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

std::string LineList::joined() const {
    std::string text;
    forEachRun([&](std::string_view piece, std::size_t) { text += piece; });
    return text;
}
