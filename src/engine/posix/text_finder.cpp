#include "engine/text_finder.h"

#include <cstring>

// glibc's memchr reads many bytes at a time, and its memmem is the two-way
// algorithm, linear in time with no allocation: nothing is kept beside the
// search text.
struct TextFinder::Tables {};

std::size_t findByte(std::string_view text, char byte, std::size_t from) noexcept {
    if (from >= text.size()) return std::string_view::npos;
    const void* found = std::memchr(text.data() + from, byte, text.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

TextFinder::TextFinder(std::string_view search) : search_(search) {}

TextFinder::~TextFinder() = default;

std::size_t TextFinder::find(std::string_view text, std::size_t from) const {
    if (from > text.size()) return std::string_view::npos;
    const void* found = ::memmem(text.data() + from, text.size() - from, search_.data(), search_.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}
