#include "engine/line_ends.h"

#include <cstring>

void normaliseLineEnds(FileText& text) {
    char* const data = text.data();
    const std::size_t size = text.size();
    const void* first_cr = std::memchr(data, '\r', size);
    if (!first_cr) return;
    std::size_t write = static_cast<const char*>(first_cr) - data;
    std::size_t read = write;
    while (read < size) {
        // data[read] is a CR: it ends a line, together with an LF behind it.
        data[write++] = '\n';
        ++read;
        if (read < size && data[read] == '\n') ++read;
        const void* next_cr = std::memchr(data + read, '\r', size - read);
        const std::size_t end = next_cr ? static_cast<const char*>(next_cr) - data : size;
        std::memmove(data + write, data + read, end - read);
        write += end - read;
        read = end;
    }
    text.resize(write);
}
