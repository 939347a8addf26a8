#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/converter.h"
#include "engine/decode_table.h"
#include "engine/encode_table.h"
#include "test_files.h"

namespace {

// Encodings that keep no state and whose characters take one or two bytes.
const char* const table_encodings[] = {"BIG5",   "GBK",          "EUC-KR",    "SHIFT_JIS", "CP932",
                                       "KOI8-R", "WINDOWS-1252", "ISO-8859-1"};
// Encodings of one byte a character whose decoder in glibc holds a letter back
// for a mark that may join it.
const char* const letter_holding_encodings[] = {"CP1255", "WINDOWS-1258", "TCVN"};

// iconv over the whole input in one call: the output, and where it stopped
// (the input's size when it took it all).
struct Whole {
    std::string output;
    std::size_t stopped;
};
Whole iconvWhole(const std::string& to, const std::string& from, std::string input) {
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    std::string out(input.size() * 4 + 16, '\0');
    char* in = input.data();
    std::size_t in_left = input.size();
    char* put = out.data();
    std::size_t put_left = out.size();
    // What a decoder still holds belongs to the text when the input ends.
    if (iconv(cd, &in, &in_left, &put, &put_left) != static_cast<std::size_t>(-1)) {
        iconv(cd, nullptr, nullptr, &put, &put_left);
    }
    iconv_close(cd);
    out.resize(out.size() - put_left);
    return {out, input.size() - in_left};
}

// Every character of the encoding, each as iconv encodes it alone, with
// ASCII words between some of them, in a shuffled order.
std::string everyCharacter(const std::string& encoding) {
    std::vector<std::string> pieces;
    const iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string character = utf8Of(c);
        char out[16];
        char* in = character.data();
        std::size_t in_left = character.size();
        char* put = out;
        std::size_t put_left = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in, &in_left, &put, &put_left) != static_cast<std::size_t>(-1) && put != out) {
            pieces.emplace_back(out, put);
        }
    }
    iconv_close(cd);
    std::mt19937 random(7);
    std::shuffle(pieces.begin(), pieces.end(), random);
    std::string bytes;
    for (std::size_t i = 0; i < pieces.size(); ++i) bytes += pieces[i] + (i % 3 == 0 ? " word " : "");
    return bytes;
}

DecodeTable::Progress decodeWithTable(const DecodeTable& table, std::string_view bytes, std::string& utf8) {
    utf8.assign(3 * bytes.size() + 8, '\0');
    const DecodeTable::Progress progress = table.decode(bytes, utf8.data());
    utf8.resize(static_cast<std::size_t>(progress.end - utf8.data()));
    return progress;
}

// The whole text through the table, as the encoder hands it over in rooms of 100 bytes.
EncodeTable::Progress encodeWithTable(EncodeTable& table, const std::string& text, std::string& bytes) {
    bytes.clear();
    std::size_t at = 0;
    char room[100];
    while (at < text.size()) {
        const EncodeTable::Progress progress = table.encode(std::string_view(text).substr(at), room, sizeof room);
        bytes.append(room, progress.written);
        at += progress.read;
        if (progress.failed) return {at, bytes.size(), true};
    }
    return {at, bytes.size(), false};
}

}  // namespace

TEST(CodeTables, OnlyStatelessEncodingsOfOneAndTwoByteCharactersHaveThem) {
    for (const char* encoding : table_encodings) {
        Converter to_utf8("file.txt", encoding, "UTF-8");
        EXPECT_TRUE(DecodeTable::build(to_utf8)) << encoding;
        EXPECT_FALSE(DecodeTable::build(to_utf8, DecodeTable::Scope::letters_held_back_only)) << encoding;
    }
    for (const char* encoding : letter_holding_encodings) {
        Converter to_utf8("file.txt", encoding, "UTF-8");
        EXPECT_TRUE(DecodeTable::build(to_utf8)) << encoding;
        EXPECT_TRUE(DecodeTable::build(to_utf8, DecodeTable::Scope::letters_held_back_only)) << encoding;
    }
    // Shift states, longer characters, several code points for one character
    // (TSCII holds some bytes back too); and UHC, where iconv reports the
    // invalid pair A2 E8 only after it, which a table would not.
    for (const char* encoding : {"ISO-2022-JP", "ISO-2022-KR", "UTF-7", "IBM930", "GB18030", "EUC-JP", "EUC-TW",
                                 "UTF-8", "UTF-16LE", "BIG5-HKSCS", "EUC-JISX0213", "TSCII", "UHC"}) {
        Converter to_utf8("file.txt", encoding, "UTF-8");
        EXPECT_FALSE(DecodeTable::build(to_utf8)) << encoding;
        EXPECT_FALSE(DecodeTable::build(to_utf8, DecodeTable::Scope::letters_held_back_only)) << encoding;
    }
}

TEST(CodeTables, DecodeEveryCharacterAsIconvDoes) {
    for (const char* encoding : table_encodings) {
        SCOPED_TRACE(encoding);
        Converter to_utf8("file.txt", encoding, "UTF-8");
        const std::optional<DecodeTable> table = DecodeTable::build(to_utf8);
        ASSERT_TRUE(table);
        const std::string bytes = everyCharacter(encoding);
        std::string utf8;
        EXPECT_EQ(decodeWithTable(*table, bytes, utf8).read, bytes.size());
        EXPECT_EQ(utf8, iconvWhole("UTF-8", encoding, bytes).output);

        // Stray bytes: both stop at the same place, and give the same text before it.
        std::mt19937 random(11);
        for (int trial = 0; trial < 2000; ++trial) {
            std::string spoilt = bytes.substr(random() % (bytes.size() - 64), 64);
            spoilt[random() % spoilt.size()] = static_cast<char>(random());
            const Whole expected = iconvWhole("UTF-8", encoding, spoilt);
            const std::size_t read = decodeWithTable(*table, spoilt, utf8).read;
            // Cut from the middle, the sample may start inside a character; a
            // lead byte at its very end is where iconv waits for more.
            ASSERT_EQ(read, expected.stopped) << trial;
            ASSERT_EQ(utf8, expected.output) << trial;
        }
        // Cut anywhere, the table looks at nothing past the end: a lead byte there waits.
        for (int trial = 0; trial < 2000; ++trial) {
            const std::string_view cut = std::string_view(bytes).substr(0, random() % bytes.size());
            const Whole expected = iconvWhole("UTF-8", encoding, std::string(cut));
            ASSERT_EQ(decodeWithTable(*table, cut, utf8).read, expected.stopped) << trial;
            ASSERT_EQ(utf8, expected.output) << trial;
        }
    }
}

TEST(CodeTables, EncodeEveryCharacterAsIconvDoes) {
    std::vector<const char*> encodings(std::begin(table_encodings), std::end(table_encodings));
    encodings.insert(encodings.end(), std::begin(letter_holding_encodings), std::end(letter_holding_encodings));
    for (const char* encoding : encodings) {
        SCOPED_TRACE(encoding);
        Converter from_utf8("file.txt", "UTF-8", encoding);
        EncodeTable table(from_utf8);
        const std::string text = iconvWhole("UTF-8", encoding, everyCharacter(encoding)).output;
        std::string bytes;
        EXPECT_FALSE(encodeWithTable(table, text, bytes).failed);
        EXPECT_EQ(bytes, iconvWhole(encoding, "UTF-8", text).output);
    }
}

TEST(CodeTables, EncodingStopsWhereIconvFails) {
    const std::string before = "ab\xE8\xA8\xB1 cd\xE5\x8A\x9F";  // ab許 cd功
    const struct {
        const char* name;
        std::string character;
    } cases[] = {
        {"a character Big5 lacks", "\xC3\xA9"},           // é
        {"a character beyond U+FFFF", "\xF0\x9F\x98\x80"},  // U+1F600
        {"a tag character, which iconv would drop", "\xF3\xA0\x81\x81"},
        {"a byte that is no UTF-8", "\xFF"},
        {"a surrogate", "\xED\xA0\x80"},
        {"a sequence cut short", "\xE8\xA8"},
    };
    Converter from_utf8("file.txt", "UTF-8", "BIG5");
    EncodeTable table(from_utf8);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string bytes;
        const EncodeTable::Progress progress = encodeWithTable(table, before + test.character + "xyz", bytes);
        EXPECT_TRUE(progress.failed);
        EXPECT_EQ(progress.read, before.size());
        EXPECT_EQ(bytes, iconvWhole("BIG5", "UTF-8", before).output);
    }
}

// Where glibc's decoder would join a letter and the marks after it, the table
// keeps each byte a character of its own, as Windows' code pages do: every
// byte is what iconv makes of it alone, and every pair of bytes, and so every
// text, encodes back into the same bytes, by iconv and by the encoder's table.
TEST(CodeTables, LettersHeldBackDecodeByteByByteAndEncodeBackUnchanged) {
    for (const char* encoding : letter_holding_encodings) {
        SCOPED_TRACE(encoding);
        Converter to_utf8("file.txt", encoding, "UTF-8");
        const std::optional<DecodeTable> table = DecodeTable::build(to_utf8);
        ASSERT_TRUE(table);
        std::string valid, invalid;
        std::string utf8;
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::string alone(1, static_cast<char>(byte));
            const Whole expected = iconvWhole("UTF-8", encoding, alone);
            ASSERT_EQ(decodeWithTable(*table, alone, utf8).read, expected.stopped) << byte;
            ASSERT_EQ(utf8, expected.output) << byte;
            (expected.stopped == 1 ? valid : invalid) += alone;
        }
        std::string pairs;
        for (const char first : valid) {
            for (const char second : valid) pairs += {first, second};
        }
        ASSERT_EQ(decodeWithTable(*table, pairs, utf8).read, pairs.size());
        const auto code_points = std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; });
        EXPECT_EQ(static_cast<std::size_t>(code_points), pairs.size());
        const Whole back = iconvWhole(encoding, "UTF-8", utf8);
        EXPECT_EQ(back.stopped, utf8.size());
        EXPECT_TRUE(back.output == pairs);
        Converter from_utf8("file.txt", "UTF-8", encoding);
        EncodeTable encode_table(from_utf8);
        std::string by_table;
        EXPECT_FALSE(encodeWithTable(encode_table, utf8, by_table).failed);
        EXPECT_TRUE(by_table == pairs);

        // A byte without a character stops both where it is, right after any
        // letter held back too.
        for (const char before : valid) {
            for (const char byte : invalid) {
                const std::string bytes{before, byte, 'a'};
                ASSERT_EQ(decodeWithTable(*table, bytes, utf8).read, 1u);
                ASSERT_EQ(iconvWhole("UTF-8", encoding, bytes).stopped, 1u);
            }
        }
    }
}
