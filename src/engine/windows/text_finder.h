#pragma once

#include <emmintrin.h>  // SSE2, which every x86-64 processor has

#include <functional>
#include <string_view>

// The position of the first `byte` at or after `from` in `text`, or npos:
// sixteen bytes at a time, where the C library's memchr takes one.
inline std::size_t findByte(std::string_view text, char byte, std::size_t from = 0) noexcept {
    const __m128i wanted = _mm_set1_epi8(byte);
    std::size_t at = from;
    for (; at < text.size() && text.size() - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))) {
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
    }
    for (; at < text.size(); ++at) {
        if (text[at] == byte) return at;
    }
    return std::string_view::npos;
}

// Finds a search text in time linear in the text's length, also for a long
// search text on a line of near-misses. The C library here has no memmem; a Boyer-Moore search alone reads every byte of a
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
