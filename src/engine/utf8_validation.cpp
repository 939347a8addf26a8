#include "engine/utf8_validation.h"

#include <algorithm>
#include <cstdint>

#include "engine/ascii_word.h"

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// A lead byte E1..EC and two continuation bytes: U+1000..U+CFFF, which holds
// all common CJK, and which needs no check beyond that.
bool isCommonThreeByteForm(const unsigned char* bytes) {
    return bytes[0] >= 0xE1 && bytes[0] <= 0xEC && isContinuation(bytes[1]) && isContinuation(bytes[2]);
}

// The offset of the first byte above 0x7F, or the size when there is none;
// eight bytes at a time.
std::size_t firstNonAscii(const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    for (; size - at >= 8; at += 8) {
        if (const std::size_t ascii = asciiBytesOfWord(bytes + at); ascii < 8) return at + ascii;
    }
    while (at < size && bytes[at] < 0x80) ++at;
    return at;
}

}  // namespace

std::optional<std::size_t> firstInvalidUtf8(std::string_view text) noexcept {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        if (size - at >= 8) {
            const std::size_t ascii = asciiBytesOfWord(bytes + at);
            at += ascii;
            if (ascii == 8) continue;
            // Chinese words are runs of three-byte forms.
            while (size - at >= 3 && isCommonThreeByteForm(bytes + at)) at += 3;
            if (at == size) break;
        }
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The range of the second byte is what rules out overlong forms,
        // surrogates and code points above U+10FFFF.
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3;
            low = 0xA0;
        } else if (lead == 0xED) {
            length = 3;
            high = 0x9F;
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            length = 3;
        } else if (lead == 0xF0) {
            length = 4;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            length = 4;
        } else if (lead == 0xF4) {
            length = 4;
            high = 0x8F;
        } else {
            return at;
        }
        if (size - at < length) return at;
        if (bytes[at + 1] < low || bytes[at + 1] > high) return at;
        for (std::size_t next = 2; next < length; ++next) {
            if (!isContinuation(bytes[at + next])) return at;
        }
        at += length;
    }
    return std::nullopt;
}

namespace {

// firstInvalidUtf8 of text[from...] in pieces, as an offset in `text`.
std::optional<std::size_t> firstInvalidUtf8From(std::string_view text, std::size_t from, Progress& progress,
                                                 Progress::Stage stage) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    while (from < text.size()) {
        progress.advance(stage, from, text.size());
        // A piece ends before a byte that is no continuation byte: no
        // well-formed sequence crosses there, so each piece is judged as the
        // whole text would be.
        std::size_t end = std::min(text.size(), from + bytes_between_reports);
        while (end < text.size() && isContinuation(bytes[end])) ++end;
        if (const auto offset = firstInvalidUtf8(text.substr(from, end - from))) return from + *offset;
        from = end;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> firstInvalidUtf8(std::string_view text, Progress& progress, Progress::Stage stage) {
    return firstInvalidUtf8From(text, 0, progress, stage);
}

bool isUtf8BeyondAscii(std::string_view text, Progress& progress, Progress::Stage stage) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t from = 0; from < text.size(); from += bytes_between_reports) {
        progress.advance(stage, from, text.size());
        const std::size_t length = std::min(bytes_between_reports, text.size() - from);
        const std::size_t first = from + firstNonAscii(bytes + from, length);
        if (first < from + length) return !firstInvalidUtf8From(text, first, progress, stage);
    }
    return false;
}

bool isUtf8BeyondAscii(std::string_view text) noexcept {
    const std::size_t first = firstNonAscii(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // The ASCII before it is well-formed and ends on a character boundary.
    return first < text.size() && !firstInvalidUtf8(text.substr(first));
}

std::optional<char32_t> codePointAt(std::string_view text, std::size_t offset) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(offset);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) return lead;
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; value = lead & 0x1F; smallest = 0x80; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; value = lead & 0x0F; smallest = 0x800; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; value = lead & 0x07; smallest = 0x10000; }
    else return std::nullopt;
    if (text.size() - offset < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(offset + i) & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (byte(offset + i) & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    return value;
}

bool namesUtf8(std::string_view encoding) noexcept {
    auto equalsIgnoringCase = [&](std::string_view name) {
        if (encoding.size() != name.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            char c = encoding[i];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != name[i]) return false;
        }
        return true;
    };
    return equalsIgnoringCase("UTF-8") || equalsIgnoringCase("UTF8");
}
