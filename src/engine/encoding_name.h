#pragma once

#include <optional>
#include <string>
#include <string_view>

// The converter's name for the encoding that the detector named: "ASCII" reads
// and writes as UTF-8, "UTF-16"/"UTF-32" take their byte order from the
// byte-order mark in `leading_bytes` (the file's first bytes; big-endian
// without one), and an absent name is the locale's encoding.
std::string converterEncoding(const std::optional<std::string>& coding, std::string_view leading_bytes);

// An encoding name in capitals, as names are compared.
std::string upperCaseName(std::string_view name);

// Whether the detector named the text ASCII.
bool namesAscii(const std::optional<std::string>& coding);

// The system's own encoding for text files: the locale's character encoding
// (setlocale(LC_CTYPE, "") has run at start), or on Windows the ANSI code page.
std::string localeEncoding();
