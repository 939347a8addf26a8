#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The offset of the first byte that does not begin a well-formed UTF-8
// sequence: overlong forms, surrogates, code points above U+10FFFF and
// sequences cut short all count as ill-formed. None when all is well-formed.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text) noexcept;

// Whether an encoding name means UTF-8 to the converter.
bool namesUtf8(std::string_view encoding) noexcept;
