#include <iconv.h>

#include <string>

#include <gtest/gtest.h>

#include "engine/decode_table.h"
#include "engine/file_error.h"
#include "engine/text_encoder.h"

namespace {

using namespace std::string_literals;

std::string encode(const std::string& encoding, std::string_view line_end,
                   const std::vector<std::pair<std::string, std::size_t>>& runs) {
    std::string bytes;
    TextEncoder encoder("file.txt", encoding, line_end, [&](std::string_view chunk) { bytes += chunk; });
    for (const auto& [text, first_line] : runs) encoder.add(text, first_line);
    encoder.finish();
    return bytes;
}

// A one-shot conversion to compare the chunked output with.
std::string iconvWhole(const std::string& encoding, std::string text) {
    iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
    std::string out(text.size() * 4 + 16, '\0');
    char* in = text.data();
    std::size_t in_left = text.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    EXPECT_NE(iconv(cd, &in, &in_left, &to, &to_left), static_cast<std::size_t>(-1));
    iconv(cd, nullptr, nullptr, &to, &to_left);
    iconv_close(cd);
    out.resize(out.size() - to_left);
    return out;
}

TEST(TextEncoder, WindowsLineEndsInEveryEncoding) {
    EXPECT_EQ(encode("UTF-8", "\r\n", {{"a\nb\n", 0}, {"c", 2}}), "a\r\nb\r\nc");
    EXPECT_EQ(encode("UTF-16LE", "\r\n", {{"a\n", 0}}), "a\0\r\0\n\0"s);
    EXPECT_EQ(encode("BIG5", "\r\n", {{"\xE5\x8A\x9F\n", 0}}), "\xA5\x5C\r\n");
}

// Much more than the encoder's buffer, so that output fills it many times
// over; one line alone is longer than the buffer.
TEST(TextEncoder, LongTextMatchesAOneShotConversion) {
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        text += "\xE8\xA8\xB1\xE5\x8A\x9F line " + std::to_string(i) + "\n";
        if (i == 20000) text += std::string(100'000, 'x') + "\n";
    }
    std::string with_cr_lf;
    for (const char c : text) with_cr_lf += c == '\n' ? "\r\n" : std::string(1, c);
    for (const std::string encoding : {"BIG5", "UTF-16BE", "GB18030"}) {
        SCOPED_TRACE(encoding);
        EXPECT_EQ(encode(encoding, "\n", {{text, 0}}), iconvWhole(encoding, text));
        EXPECT_EQ(encode(encoding, "\r\n", {{text, 0}}), iconvWhole(encoding, with_cr_lf));
    }
    EXPECT_EQ(encode("UTF-8", "\n", {{text, 0}}), text);
    EXPECT_EQ(encode("UTF-8", "\r\n", {{text, 0}}), with_cr_lf);
}

// Past the size where the encoder turns to a table: the bytes iconv gives, and
// failures where iconv has them, with their line.
TEST(TextEncoder, LargeTextEncodesByTableAsIconvDoes) {
    std::string text;
    std::size_t lines = 0;
    while (text.size() < table_worthwhile_bytes + 256 * 1024) {
        text += "\xE8\xA8\xB1\xE5\x8A\x9F line " + std::to_string(lines++) + "\n";
    }
    for (const std::string encoding : {"BIG5", "SHIFT_JIS"}) {
        SCOPED_TRACE(encoding);
        // Not EXPECT_EQ: a diff of texts this long would take all memory.
        EXPECT_TRUE(encode(encoding, "\n", {{text, 0}}) == iconvWhole(encoding, text));
    }
    // A precomposed character that the page lacks is written as its letter and
    // marks, as iconv writes it.
    std::string hebrew;
    while (hebrew.size() < table_worthwhile_bytes + 256 * 1024) hebrew += "\xEF\xAC\xAC\xD7\x90 line\n";  // שּׁא
    EXPECT_TRUE(encode("CP1255", "\n", {{hebrew, 0}}) == iconvWhole("CP1255", hebrew));
    const struct {
        std::string line;
        char32_t character;
    } failures[] = {{"caf\xC3\xA9\n", U'\u00E9'}, {"\xF3\xA0\x81\x81\n", U'\U000E0041'}};
    for (const auto& failure : failures) {
        for (const std::string_view line_end : {"\n", "\r\n"}) {
            try {
                encode("BIG5", line_end, {{text, 0}, {"fine\n" + failure.line, lines}});
                ADD_FAILURE() << "no failure";
            } catch (const FileError& error) {
                EXPECT_EQ(error.kind(), FileError::Kind::unencodable_character);
                EXPECT_EQ(error.details().line, lines + 2);
                EXPECT_EQ(error.details().character, failure.character);
            }
        }
    }
}

// ISO-2022-JP must end in ASCII mode, which only the finishing call writes.
TEST(TextEncoder, StatefulEncodingReturnsToItsInitialState) {
    EXPECT_EQ(encode("ISO-2022-JP", "\n", {{"\xE6\x97\xA5\xE6\x9C\xAC", 0}}), "\x1B$BF|K\\\x1B(B");
}

// Also far into one long run of short lines, which the encoder takes in pieces.
TEST(TextEncoder, UnencodableCharacterNamesItsLine) {
    std::string many_lines;
    for (int i = 0; i < 10000; ++i) many_lines += "line " + std::to_string(i) + "\n";
    const struct {
        std::vector<std::pair<std::string, std::size_t>> runs;
        std::uint64_t line;
    } cases[] = {
        {{{"a\n", 0}, {"b\nc\n\xC3\xA9\xF0\x9F\x98\x80\n", 5}}, 8},
        {{{many_lines + "\xC3\xA9\xF0\x9F\x98\x80\n", 5}}, 10006},
    };
    for (const auto& test : cases) {
        for (const std::string_view line_end : {"\n", "\r\n"}) {
            SCOPED_TRACE(std::to_string(test.line) + ", line end of " + std::to_string(line_end.size()));
            try {
                encode("ISO-8859-1", line_end, test.runs);
                ADD_FAILURE() << "no failure";
            } catch (const FileError& error) {
                EXPECT_EQ(error.kind(), FileError::Kind::unencodable_character);
                EXPECT_EQ(error.details().line, test.line);
                EXPECT_EQ(error.details().character, U'\U0001F600');
                EXPECT_EQ(error.details().encoding, "ISO-8859-1");
                EXPECT_NE(std::string(error.what()).find("line " + std::to_string(test.line) + ": U+1F600"),
                          std::string::npos)
                    << error.what();
            }
        }
    }
}

// glibc would drop U+E0000..U+E007F from most encodings without an error, and
// ISO-2022-KR writes only its header for one.
TEST(TextEncoder, TagCharactersAreNeverDroppedSilently) {
    const std::string tagged = "a\nb\xF3\xA0\x81\x81\n";  // b U+E0041
    for (const std::string encoding : {"BIG5", "WINDOWS-1252", "ISO-2022-JP", "ISO-2022-KR", "ISO-2022-CN"}) {
        SCOPED_TRACE(encoding);
        try {
            encode(encoding, "\n", {{tagged, 0}});
            ADD_FAILURE() << "no failure";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::unencodable_character);
            EXPECT_EQ(error.details().line, 2u);
            EXPECT_EQ(error.details().character, U'\U000E0041');
        }
    }
    // Encodings that hold them.
    EXPECT_EQ(encode("UTF-16BE", "\n", {{"\xF3\xA0\x81\x81", 0}}), "\xDB\x40\xDC\x41");
    for (const std::string encoding : {"GB18030", "UTF-7"}) {
        SCOPED_TRACE(encoding);
        EXPECT_EQ(encode(encoding, "\n", {{tagged, 0}}), iconvWhole(encoding, tagged));
    }
}

}  // namespace
