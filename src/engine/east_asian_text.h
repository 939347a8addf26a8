#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// How bytes look when read as text in one of the East Asian legacy encodings
// that a user's platform may hint at (Big5, Big5-HKSCS, GB18030, Shift_JIS,
// EUC-KR): how many characters of two or more bytes they hold, how many of
// those are common ones (the first, most frequent level of ideographs, kana or
// Hangul, and the full-width punctuation) and how many are among the most
// frequent characters of the language (frequent_characters.h), and how often
// one follows another.
// Real text is mostly common characters, often several in a row; Western
// text read in these encodings is an accented letter taken with the letter
// after it, between plain ASCII, and seldom a common character.
struct EastAsianShape {
    std::size_t multi_byte = 0;
    std::size_t common = 0;
    std::size_t frequent = 0;      // of the most frequent characters of the language
    std::size_t following = 0;     // multi-byte characters right after another
    std::size_t letter_trail = 0;  // multi-byte characters whose last byte is an ASCII letter
    std::size_t spaced = 0;        // multi-byte characters after a space after another

    // Several in a row and at least half of them common, or else common
    // characters only, not each an accented letter taken with the next one.
    bool looksLikeText() const noexcept {
        if (following > 0) return 2 * common >= multi_byte;
        return multi_byte > 0 && common == multi_byte && letter_trail < multi_byte;
    }
    // Common characters only, several in a row or none ending in an ASCII
    // letter.
    bool looksLikePlainText() const noexcept {
        return multi_byte > 0 && common == multi_byte && (following > 0 || letter_trail == 0);
    }
    // Several in a row, and seven in eight or more of the most frequent
    // characters: bytes of other text seldom read so.
    bool looksLikeFrequentText() const noexcept {
        return multi_byte > 1 && 8 * (multi_byte - frequent) <= multi_byte && following > 0;
    }
};

// Whether the shape of text in `encoding` is known here (case-insensitive).
bool isEastAsianLegacy(std::string_view encoding) noexcept;

// The shape of `bytes` in `encoding`; none where a byte cannot stand where it
// does in that encoding (a stray byte, a trail byte out of range, a character
// cut off at the end), or for an encoding not known here. Only the form of
// the bytes is looked at: whether every character is defined is the
// converter's to say.
std::optional<EastAsianShape> eastAsianShape(std::string_view bytes, std::string_view encoding) noexcept;
