#include <cctype>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_turn.h"
#include "engine/line_ends.h"
#include "engine/utf8_validation.h"
#include "test_files.h"

namespace {

const std::filesystem::path data_folder = REPLACE_TEST_DATA;

// A byte literal, NUL bytes included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// UTF-8 text (characters below U+10000) in UTF-8, or in UTF-16 or UTF-32 of
// that byte order.
std::string unicodeBytes(const std::string& utf8, std::size_t unit, bool big_endian) {
    if (unit == 1) return utf8;
    std::string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = codePointAt(utf8, at).value();
        at += utf8Length(c);
        for (std::size_t i = 0; i < unit; ++i) {
            const std::size_t shift = 8 * (big_endian ? unit - 1 - i : i);
            out += static_cast<char>(c >> shift & 0xFF);
        }
    }
    return out;
}

std::string replacedBytes(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Each fixture goes through one file's turn of a run. The result must be the
// fixture's bytes with the search text's encoded bytes swapped for the
// replacement's, and nothing else changed: the encoding, the byte-order mark
// and every untouched line stay as they were.
struct RoundTripCase {
    const char* file;
    std::string search;
    std::string replacement;
    std::string search_bytes;
    std::string replacement_bytes;
    const char* encoding;  // as the system converts it
    std::size_t unit = 1;  // bytes of one code unit, for the line ends
    bool big_endian = false;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.file; }

const RoundTripCase round_trip_cases[] = {
    // A character outside ASCII turns an ASCII file into UTF-8.
    {"ascii.txt", "lazy dog", "懶狗", "lazy dog", "\xE6\x87\xB6\xE7\x8B\x97", "UTF-8"},
    {"utf-8.txt", "會議室", "教室", "會議室", "教室", "UTF-8"},
    {"utf-8-bom.txt", "會議室", "教室", "會議室", "教室", "UTF-8"},
    {"utf-16le-bom.txt", "會議室", "教室😀", bytes("\x03\x67\x70\x8B\xA4\x5B"),
     bytes("\x59\x65\xA4\x5B\x3D\xD8\x00\xDE"), "UTF-16LE", 2},
    {"utf-16be-bom.txt", "會議室", "教室😀", bytes("\x67\x03\x8B\x70\x5B\xA4"),
     bytes("\x65\x59\x5B\xA4\xD8\x3D\xDE\x00"), "UTF-16BE", 2, true},
    {"utf-32le-bom.txt", "會議室", "教室😀", bytes("\x03\x67\x00\x00\x70\x8B\x00\x00\xA4\x5B\x00\x00"),
     bytes("\x59\x65\x00\x00\xA4\x5B\x00\x00\x00\xF6\x01\x00"), "UTF-32LE", 4},
    {"utf-32be-bom.txt", "會議室", "教室😀", bytes("\x00\x00\x67\x03\x00\x00\x8B\x70\x00\x00\x5B\xA4"),
     bytes("\x00\x00\x65\x59\x00\x00\x5B\xA4\x00\x01\xF6\x00"), "UTF-32BE", 4, true},
    // 許 and 功 end in byte 0x5C, 四 in 0x7C.
    {"big5-second-byte-5c-7c.txt", "四月", "許功", "\xA5\x7C\xA4\xEB", "\xB3\x5C\xA5\x5C", "BIG5"},
    {"gb18030-four-byte.txt", "𠮷", "吉", "\x95\x34\xB2\x35", "\xBC\xAA", "GB18030"},
    {"shift_jis.txt", "表示", "ソフト", "\x95\x5C\x8E\xA6", "\x83\x5C\x83\x74\x83\x67", "SHIFT_JIS"},
    {"euc-kr.txt", "공원", "학교", "\xB0\xF8\xBF\xF8", "\xC7\xD0\xB1\xB3", "EUC-KR"},
    {"windows-1252.txt", "café", "crème", "caf\xE9", "cr\xE8me", "WINDOWS-1252"},
    {"iso-8859-1.txt", "Käse", "Öl", "K\xE4se", "\xD6l", "ISO-8859-1"},
    // Points after their letters, a shin's dot before its dagesh on some.
    {"windows-1255-points.txt", "שמירת", "שמור", "\xF9\xEE\xE9\xF8\xFA", "\xF9\xEE\xE5\xF8", "WINDOWS-1255"},
    // Each tone a mark after its letter; the search and replacement as the file holds them: Hà Nội, Huế.
    {"windows-1258-separate-tones.txt", "Ha\xCC\x80 N\xC3\xB4\xCC\xA3i", "Hu\xC3\xAA\xCC\x81",
     "Ha\xCC N\xF4\xF2i", "Hu\xEA\xEC", "WINDOWS-1258"},
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, EachEncodingComesBackWithOnlyTheReplacementChanged) {
    const RoundTripCase& test = GetParam();
    if (!encodingAvailable(test.encoding)) GTEST_SKIP() << test.encoding << " is not converted on this system";
    TempDir folder;
    const std::filesystem::path file = folder / test.file;
    const std::string before = readBytes(data_folder / test.file);
    writeBytes(file, before);

    ASSERT_EQ(replaceInFile(file, test.search, test.replacement).found.count, 1u);

    // Every line end is the system's own afterwards.
    const std::string expected = replacedBytes(before, test.search_bytes, test.replacement_bytes);
    EXPECT_EQ(readBytes(file), withLineEnds(expected, test.unit, test.big_endian, platformLineEnd()));
    EXPECT_EQ(listFolder(folder.path()), std::string(test.file) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip, testing::ValuesIn(round_trip_cases),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Text is searched as the file holds it, each mark a character of its own: a
// letter is found with or without the marks after it, which stay with what
// replaces it, and a precomposed letter only where the file has it so.
TEST(RoundTrip, LettersAndTheirMarksAreSearchedAsTheFileHoldsThem) {
    const struct {
        const char* name;
        const char* encoding;
        std::string before;
        std::string search;
        std::string replacement;
        std::string after;
        std::size_t count;
    } cases[] = {
        {"a letter with and without an acute", "WINDOWS-1258", "ki\xEC" "ch ki X\n", "i", "y", "ky\xEC" "ch ky X\n", 2},
        {"a precomposed a-acute, not an a and an acute", "WINDOWS-1258", "c\xE1 ca\xEC\n", "\xC3\xA1", "a",
         "ca ca\xEC\n", 1},
        {"an acute alone", "WINDOWS-1258", "c\xE1 ca\xEC\n", "\xCC\x81", "\xCC\x80", "c\xE1 ca\xCC\n", 1},
        // A shin with its dot, dagesh and qamats, and one without.
        {"a shin with and without its points", "WINDOWS-1255", "\xF9\xD1\xCC\xC8 \xF9\n", "\xD7\xA9", "\xD7\xA1",
         "\xF1\xD1\xCC\xC8 \xF1\n", 2},
    };
    TempDir folder;
    const std::filesystem::path file = folder / "marks.txt";
    std::string not_here;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        if (!encodingAvailable(test.encoding)) {
            not_here += std::string(" ") + test.encoding;
            continue;
        }
        writeBytes(file, test.before);
        LineList content = getContent(file, std::string(test.encoding));
        EXPECT_EQ(replaceInLines(content, test.search, test.replacement).count, test.count);
        writeFile(file, content, std::string(test.encoding));
        EXPECT_EQ(readBytes(file), withLineEnds(test.after, 1, false, platformLineEnd()));
    }
    if (!not_here.empty()) GTEST_SKIP() << "not converted on this system:" << not_here;
}

// The byte-order mark is the file's signature: line 1 is searched, numbered
// and emptied like any other line, and the mark comes back as it was.
TEST(RoundTrip, ByteOrderMarkStaysOutsideTheFirstLine) {
    const struct {
        const char* encoding;
        std::string mark;
        std::size_t unit;
        bool big_endian;
    } forms[] = {
        {"UTF-8", "\xEF\xBB\xBF", 1, false},
        {"UTF-16LE", bytes("\xFF\xFE"), 2, false},
        {"UTF-16BE", bytes("\xFE\xFF"), 2, true},
        {"UTF-32LE", bytes("\xFF\xFE\x00\x00"), 4, false},
        {"UTF-32BE", bytes("\x00\x00\xFE\xFF"), 4, true},
    };
    const struct {
        const char* name;
        std::string search;
        std::string replacement;
        std::string after;  // the text after the mark; the same text: nothing found, nothing written
    } cases[] = {
        {"an emptied first line leaves the file", "abc", "", "def\n"},
        {"a blank first line leaves the file", "abc", " ", "def\n"},
        {"a first line replaced", "abc", "\xE8\xA8\xB1", "\xE8\xA8\xB1\ndef\n"},
        {"the mark is found by no search", "\xEF\xBB\xBF" "abc", "", "abc\ndef\n"},
    };
    TempDir folder;
    const std::filesystem::path file = folder / "marked.txt";
    for (const auto& form : forms) {
        for (const auto& test : cases) {
            SCOPED_TRACE(std::string(form.encoding) + ": " + test.name);
            const auto encoded = [&](const std::string& text) { return unicodeBytes(text, form.unit, form.big_endian); };
            writeBytes(file, form.mark + encoded("abc\ndef\n"));

            const LineReplacement result = replaceInFile(file, test.search, test.replacement).found;
            const bool found = test.after != "abc\ndef\n";
            EXPECT_EQ(result.line_number, found ? std::vector<std::string>{"1"} : std::vector<std::string>{});

            // A file written anew has the system's line ends.
            const std::string after = found ? withLineEnds(encoded(test.after), form.unit, form.big_endian, platformLineEnd())
                                            : encoded(test.after);
            EXPECT_EQ(readBytes(file), form.mark + after);
        }
    }
}

}  // namespace
