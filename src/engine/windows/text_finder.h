#pragma once

#include <functional>
#include <string_view>

// Finds a search text in time linear in the text's length, also for a long
// search text on a line of near-misses. The C library here has no memmem and
// a byte-at-a-time memchr; a Boyer-Moore search alone reads every byte of a
// text for a one-character search text, ten times slower than a scan of
// sixteen bytes at a time for the search text's first and last bytes.
class TextFinder {
public:
    explicit TextFinder(std::string_view search) : search_(search), searcher_(search.begin(), search.end()) {}

    std::size_t size() const noexcept { return search_.size(); }

    // The position of the first occurrence at or after `from`, or npos.
    std::size_t find(std::string_view text, std::size_t from) const;

private:
    std::size_t searchFrom(std::string_view text, std::size_t from) const;

    std::string_view search_;
    std::boyer_moore_searcher<std::string_view::const_iterator> searcher_;
};
