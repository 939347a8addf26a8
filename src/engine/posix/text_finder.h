#pragma once

#include <cstring>
#include <string_view>

// Finds a search text in time linear in the text's length, also for a long
// search text on a line of near-misses: glibc's memmem is the two-way
// algorithm, with no allocation.
// The position of the first `byte` at or after `from` in `text`, or npos.
inline std::size_t findByte(std::string_view text, char byte, std::size_t from = 0) noexcept {
    if (from >= text.size()) return std::string_view::npos;
    const void* found = std::memchr(text.data() + from, byte, text.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

class TextFinder {
public:
    explicit TextFinder(std::string_view search) : search_(search) {}

    std::size_t size() const noexcept { return search_.size(); }

    // The position of the first occurrence at or after `from`, or npos.
    std::size_t find(std::string_view text, std::size_t from) const noexcept {
        if (from > text.size()) return std::string_view::npos;
        const void* found = ::memmem(text.data() + from, text.size() - from, search_.data(), search_.size());
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
    }

private:
    std::string_view search_;
};
