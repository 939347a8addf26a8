#include "engine/line_ends.h"

#include <algorithm>
#include <cstring>

#include "engine/text_finder.h"

void normaliseLineEnds(FileText& text, Progress& progress) {
    char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t write = 0;
    std::size_t read = 0;
    std::size_t reported = 0;
    while (read < size) {
        if (read - reported >= bytes_between_reports) {
            progress.advance(Progress::Stage::decoding, size, size);
            reported = read;
        }
        // Up to the next CR within this piece, moved to where the text has got to.
        const std::size_t piece_end = std::min(size, read + bytes_between_reports);
        const std::size_t cr = findByte({data, piece_end}, '\r', read);
        const std::size_t end = cr != std::string_view::npos ? cr : piece_end;
        if (write != read) std::memmove(data + write, data + read, end - read);
        write += end - read;
        read = end;
        if (cr == std::string_view::npos) continue;
        // A CR ends a line, together with an LF behind it.
        data[write++] = '\n';
        ++read;
        if (read < size && data[read] == '\n') ++read;
    }
    text.resize(write);
}
