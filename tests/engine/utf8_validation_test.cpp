#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/utf8_validation.h"

namespace {

// Mixed Chinese and ASCII, as the validator's fast paths see it: runs of
// three-byte forms, short ASCII words, and more than eight bytes of each.
const std::string mixed_text = "中文 text 許功蓋 and more ASCII words 資料夾確認";

// Every alignment against the eight-byte words and the runs of three-byte
// forms: `piece` after each prefix of the mixed text, with text behind it.
template <typename Check>
void atEveryPosition(const std::string& piece, Check check) {
    for (std::size_t prefix = 0; prefix <= mixed_text.size(); ++prefix) {
        const std::string before = mixed_text.substr(0, prefix);
        if (firstInvalidUtf8(before)) continue;  // a prefix that cuts a character
        SCOPED_TRACE("after " + std::to_string(prefix) + " bytes");
        check(before + piece + mixed_text, before.size());
        check(before + piece, before.size());
    }
}

}  // namespace

TEST(Utf8Validation, IllFormedSequencesAreFoundAtTheirFirstByte) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"lone continuation byte", "\x80"},
        {"two-byte form cut short", "\xC3"},
        {"overlong two-byte form", "\xC1\xBF"},
        {"three-byte form, second byte no continuation", "\xE8\x41\xA8"},
        {"three-byte form, third byte no continuation", "\xE8\xA8\x41"},
        {"three-byte form, third byte a lead byte", "\xEC\xBF\xE8\xA8\xB1"},
        {"three-byte form cut by the next character", "\xE4\xB8\xE4\xB8\xAD"},
        {"overlong three-byte form", "\xE0\x9F\xBF"},
        {"surrogate U+D800", "\xED\xA0\x80"},
        {"surrogate U+DFFF", "\xED\xBF\xBF"},
        {"overlong four-byte form", "\xF0\x8F\xBF\xBF"},
        {"four-byte form, fourth byte no continuation", "\xF0\x9F\x98\x41"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"lead byte F5", "\xF5\x80\x80\x80"},
        {"byte FF", "\xFF"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        atEveryPosition(test.bytes, [](const std::string& text, std::size_t expected) {
            EXPECT_EQ(firstInvalidUtf8(text), std::optional<std::size_t>(expected));
        });
    }
}

TEST(Utf8Validation, WellFormedBoundaryCodePointsPass) {
    const char* const code_points[] = {
        "\x7F",                // U+007F
        "\xC2\x80",            // U+0080
        "\xDF\xBF",            // U+07FF
        "\xE0\xA0\x80",        // U+0800
        "\xE0\xBF\xBF",        // U+0FFF
        "\xE1\x80\x80",        // U+1000
        "\xEC\xBF\xBF",        // U+CFFF
        "\xED\x80\x80",        // U+D000
        "\xED\x9F\xBF",        // U+D7FF
        "\xEE\x80\x80",        // U+E000
        "\xEF\xBF\xBF",        // U+FFFF
        "\xF0\x90\x80\x80",    // U+10000
        "\xF4\x8F\xBF\xBF",    // U+10FFFF
    };
    for (const char* code_point : code_points) {
        SCOPED_TRACE(code_point);
        atEveryPosition(std::string(code_point) + code_point, [](const std::string& text, std::size_t) {
            EXPECT_EQ(firstInvalidUtf8(text), std::nullopt);
        });
    }
}

TEST(Utf8Validation, BeyondAsciiOnlyWhenWellFormedWithAMultiByteCharacter) {
    // ASCII of every length around the eight-byte words, then what follows.
    for (std::size_t length = 0; length <= 17; ++length) {
        const std::string ascii(length, 'a');
        SCOPED_TRACE(std::to_string(length) + " bytes of ASCII");
        EXPECT_FALSE(isUtf8BeyondAscii(ascii));
        EXPECT_TRUE(isUtf8BeyondAscii(ascii + "\xC3\xA9"));
        EXPECT_TRUE(isUtf8BeyondAscii(ascii + "\xF0\x9F\x98\x80" + ascii));
        EXPECT_FALSE(isUtf8BeyondAscii(ascii + "\xE9"));
        EXPECT_FALSE(isUtf8BeyondAscii(ascii + "\xC3\xA9 \xC0\xAF"));
        EXPECT_FALSE(isUtf8BeyondAscii(ascii + "\xC3\xA9\xED\xA0\x80"));
        EXPECT_FALSE(isUtf8BeyondAscii(ascii + "\xC3\xA9" + ascii + "\xF4\x90\x80\x80"));
    }
}
