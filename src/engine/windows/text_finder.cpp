#include "engine/text_finder.h"

#include <emmintrin.h>  // SSE2, which every x86-64 processor has

#include <algorithm>
#include <cstring>
#include <functional>

// The C library here has no memmem, and its memchr reads one byte at a time.
// A Boyer-Moore search alone reads every byte of a text for a one-character
// search text, ten times slower than a scan of sixteen bytes at a time for
// the search text's first and last bytes: that scan goes first, and the
// Boyer-Moore search takes over on a text of near-misses.
struct TextFinder::Tables {
    std::boyer_moore_searcher<std::string_view::const_iterator> searcher;
};

namespace {

constexpr std::size_t block = 16;

// The Boyer-Moore search from `from`.
std::size_t searchFrom(const std::boyer_moore_searcher<std::string_view::const_iterator>& searcher,
                       std::string_view text, std::size_t from) {
    const auto found = std::search(text.begin() + from, text.end(), searcher);
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

}  // namespace

std::size_t findByte(std::string_view text, char byte, std::size_t from) noexcept {
    const __m128i wanted = _mm_set1_epi8(byte);
    std::size_t at = from;
    for (; at < text.size() && text.size() - at >= block; at += block) {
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

TextFinder::TextFinder(std::string_view search)
    : search_(search), tables_(std::make_unique<const Tables>(Tables{{search.begin(), search.end()}})) {}

TextFinder::~TextFinder() = default;

std::size_t TextFinder::find(std::string_view text, std::size_t from) const {
    const std::size_t length = search_.size();
    if (length == 0 || from > text.size() || text.size() - from < length) return std::string_view::npos;
    const char* const data = text.data();
    const std::size_t last_start = text.size() - length;
    const __m128i first = _mm_set1_epi8(search_.front());
    const __m128i final = _mm_set1_epi8(search_.back());
    // Bytes compared at candidates that were no occurrence. Where they outgrow
    // the bytes scanned (a text of near-misses), the rest goes to the
    // Boyer-Moore search, whose time stays linear.
    std::size_t compared = 0;
    std::size_t at = from;
    for (; at <= last_start && last_start - at >= block - 1; at += block) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + length - 1));
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, final))));
        for (; candidates != 0; candidates &= candidates - 1) {
            const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(candidates));
            if (length <= 2 || std::memcmp(data + start + 1, search_.data() + 1, length - 2) == 0) return start;
            compared += length;
        }
        if (compared > 2 * (at - from) + 4096) return searchFrom(tables_->searcher, text, at + block);
    }
    for (; at <= last_start; ++at) {
        if (data[at] == search_.front() && std::memcmp(data + at, search_.data(), length) == 0) return at;
    }
    return std::string_view::npos;
}
