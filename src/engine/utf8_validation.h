#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/progress.h"

// The offset of the first byte that does not begin a well-formed UTF-8
// sequence: overlong forms, surrogates, code points above U+10FFFF and
// sequences cut short all count as ill-formed. None when all is well-formed.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text) noexcept;

// The same, in pieces of a few MiB that start where a character may start,
// with `stage` reported to `progress` (in bytes) before each piece.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text, Progress& progress, Progress::Stage stage);

// Whether `text` is well-formed UTF-8 (as above) and holds at least one
// character beyond ASCII; the second form in pieces, as above.
bool isUtf8BeyondAscii(std::string_view text) noexcept;
bool isUtf8BeyondAscii(std::string_view text, Progress& progress, Progress::Stage stage);

// The code point whose UTF-8 form starts at `offset`, or none where the bytes
// there are not well-formed UTF-8.
std::optional<char32_t> codePointAt(std::string_view text, std::size_t offset) noexcept;

// How many bytes the UTF-8 form of `code_point` takes.
constexpr std::size_t utf8Length(char32_t code_point) noexcept {
    return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

// Whether an encoding name means UTF-8 to the converter.
bool namesUtf8(std::string_view encoding) noexcept;
