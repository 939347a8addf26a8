/*
 * Turns a detected encoding name into one the converter is given, comparing names in capitals so
 * that their case makes no difference.
 */
#include "engine/encoding_name.h"

#include <algorithm>
#include <cctype>

std::string upperCaseName(std::string_view name) {
    std::string result(name);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

bool namesAscii(const std::optional<std::string>& coding) { return coding && upperCaseName(*coding) == "ASCII"; }

std::string converterEncoding(const std::optional<std::string>& coding, std::string_view leading_bytes) {
    if (!coding) return localeEncoding();
    const std::string name = upperCaseName(*coding);
    if (name == "ASCII") return "UTF-8";
    if (name == "UTF-32") {
        // The length is given because the mark holds NUL bytes, at which a plain literal would
        // end: FF FE alone would match too much.
        return leading_bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ? "UTF-32LE" : "UTF-32BE";
    }
    if (name == "UTF-16") {
        return leading_bytes.starts_with("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE";
    }
    return *coding;
}
