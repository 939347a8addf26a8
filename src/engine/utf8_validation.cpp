#include "engine/utf8_validation.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t high_bits = 0x8080808080808080u;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::optional<std::size_t> firstInvalidUtf8(std::string_view text) noexcept {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        // Most text is ASCII: skip it sixteen bytes at a time.
        while (size - at >= 16) {
            std::uint64_t first, second;
            std::memcpy(&first, bytes + at, 8);
            std::memcpy(&second, bytes + at + 8, 8);
            if ((first | second) & high_bits) break;
            at += 16;
        }
        if (at == size) break;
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
