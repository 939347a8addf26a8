#include <iconv.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/decode_table.h"
#include "replace_frame.h"
#include "test_files.h"

namespace {

const std::filesystem::path data_folder = REPLACE_TEST_DATA;

// A byte literal, NUL bytes included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// UTF-8 text in `encoding`, converted in one call as iconv does it.
std::string encoded(const std::string& encoding, std::string text) {
    const iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no encoding " + encoding);
    std::string out(text.size() * 4 + 16, '\0');
    char* in = text.data();
    std::size_t in_left = text.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    const bool converted = iconv(cd, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1) &&
                           iconv(cd, nullptr, nullptr, &to, &to_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!converted) throw std::runtime_error("cannot encode the sample in " + encoding);
    out.resize(out.size() - to_left);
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
TEST(RoundTrip, EachEncodingComesBackWithOnlyTheReplacementChanged) {
    struct Case {
        const char* file;
        std::string search;
        std::string replacement;
        std::string search_bytes;
        std::string replacement_bytes;
    };
    const Case cases[] = {
        // A character outside ASCII turns an ASCII file into UTF-8.
        {"ascii.txt", "lazy dog", "懶狗", "lazy dog", "\xE6\x87\xB6\xE7\x8B\x97"},
        {"utf-8.txt", "會議室", "教室", "會議室", "教室"},
        {"utf-8-bom.txt", "會議室", "教室", "會議室", "教室"},
        {"utf-16le-bom.txt", "會議室", "教室😀", bytes("\x03\x67\x70\x8B\xA4\x5B"),
         bytes("\x59\x65\xA4\x5B\x3D\xD8\x00\xDE")},
        {"utf-16be-bom.txt", "會議室", "教室😀", bytes("\x67\x03\x8B\x70\x5B\xA4"),
         bytes("\x65\x59\x5B\xA4\xD8\x3D\xDE\x00")},
        {"utf-32le-bom.txt", "會議室", "教室😀", bytes("\x03\x67\x00\x00\x70\x8B\x00\x00\xA4\x5B\x00\x00"),
         bytes("\x59\x65\x00\x00\xA4\x5B\x00\x00\x00\xF6\x01\x00")},
        {"utf-32be-bom.txt", "會議室", "教室😀", bytes("\x00\x00\x67\x03\x00\x00\x8B\x70\x00\x00\x5B\xA4"),
         bytes("\x00\x00\x65\x59\x00\x00\x5B\xA4\x00\x01\xF6\x00")},
        // 許 and 功 end in byte 0x5C, 四 in 0x7C.
        {"big5-second-byte-5c-7c.txt", "四月", "許功", "\xA5\x7C\xA4\xEB", "\xB3\x5C\xA5\x5C"},
        {"gb18030-four-byte.txt", "𠮷", "吉", "\x95\x34\xB2\x35", "\xBC\xAA"},
        {"shift_jis.txt", "表示", "ソフト", "\x95\x5C\x8E\xA6", "\x83\x5C\x83\x74\x83\x67"},
        {"euc-kr.txt", "공원", "학교", "\xB0\xF8\xBF\xF8", "\xC7\xD0\xB1\xB3"},
        {"windows-1252.txt", "café", "crème", "caf\xE9", "cr\xE8me"},
        {"iso-8859-1.txt", "Käse", "Öl", "K\xE4se", "\xD6l"},
    };
    TempDir folder;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        const std::filesystem::path file = folder / test.file;
        const std::string before = readBytes(data_folder / test.file);
        writeBytes(file, before);

        const std::optional<std::string> coding = ReplaceFrame::getCoding(file);
        LineList content = ReplaceFrame::getContent(file, coding);
        const LineReplacement result = ReplaceFrame::replaceInLines(content, test.search, test.replacement);
        ASSERT_EQ(result.count, 1u);
        ReplaceFrame::writeFile(file, content, coding);

        EXPECT_EQ(readBytes(file), replacedBytes(before, test.search_bytes, test.replacement_bytes));
        EXPECT_EQ(listFolder(folder.path()), std::string(test.file) + "\n");
        std::filesystem::remove(file);
    }
}

// The byte-order mark is the file's signature: line 1 is searched, numbered
// and emptied like any other line, and the mark comes back as it was.
TEST(RoundTrip, ByteOrderMarkStaysOutsideTheFirstLine) {
    const struct {
        const char* encoding;
        std::string mark;
    } forms[] = {
        {"UTF-8", "\xEF\xBB\xBF"},
        {"UTF-16LE", bytes("\xFF\xFE")},
        {"UTF-16BE", bytes("\xFE\xFF")},
        {"UTF-32LE", bytes("\xFF\xFE\x00\x00")},
        {"UTF-32BE", bytes("\x00\x00\xFE\xFF")},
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
            writeBytes(file, form.mark + encoded(form.encoding, "abc\ndef\n"));

            const std::optional<std::string> coding = ReplaceFrame::getCoding(file);
            LineList content = ReplaceFrame::getContent(file, coding);
            const LineReplacement result = ReplaceFrame::replaceInLines(content, test.search, test.replacement);
            const bool found = test.after != "abc\ndef\n";
            EXPECT_EQ(result.line_number, found ? std::vector<std::string>{"1"} : std::vector<std::string>{});
            if (found) ReplaceFrame::writeFile(file, content, coding);

            EXPECT_EQ(readBytes(file), form.mark + encoded(form.encoding, test.after));
        }
    }
}

// Files past the size where a stateless encoding decodes by table, in each
// encoding that takes that path and in each that the table refuses: the table's
// probing leaves nothing behind, and every untouched line comes back byte for byte.
TEST(RoundTrip, LargeFilesComeBackWithOnlyTheReplacementChanged) {
    const struct {
        const char* encoding;
        std::string line;
    } cases[] = {
        // Decoded by table.
        {"BIG5", "\xE8\xA8\xB1\xE5\x8A\x9F\xE8\x93\x8B abc\n"},  // 許功蓋
        {"GBK", "\xE4\xBB\x8A\xE5\xA4\xA9 abc\n"},                  // 今天
        {"EUC-KR", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 abc\n"},   // 한국어
        {"SHIFT_JIS", "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x82\xBD abc\n"},  // 日本ソ
        {"CP932", "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x82\xBD abc\n"},
        {"KOI8-R", "\xD0\x9C\xD0\xB8\xD1\x80 abc\n"},  // Мир
        {"WINDOWS-1252", "caf\xC3\xA9 \xE2\x82\xAC abc\n"},
        {"ISO-8859-1", "K\xC3\xA4se abc\n"},
        // Refused by the table.
        {"CP1255", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc\n"},          // שלום
        {"WINDOWS-1258", "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t abc\n"},      // Tiếng Việt
        {"TCVN", "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t abc\n"},
        {"UHC", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 abc\n"},
        {"GB18030", "\xF0\xA0\xAE\xB7\xE5\x90\x89 abc\n"},  // 𠮷吉
        {"EUC-JP", "\xE6\x97\xA5\xE6\x9C\xAC abc\n"},
        {"EUC-TW", "\xE8\xA8\xB1\xE5\x8A\x9F abc\n"},
        {"BIG5-HKSCS", "\xE8\xA8\xB1\xE5\x8A\x9F abc\n"},
        {"EUC-JISX0213", "\xE6\x97\xA5\xE6\x9C\xAC abc\n"},
        {"ISO-2022-JP", "\xE6\x97\xA5\xE6\x9C\xAC abc\n"},
        {"ISO-2022-KR", "\xED\x95\x9C\xEA\xB5\xAD abc\n"},
        {"IBM930", "\xE6\x97\xA5\xE6\x9C\xAC abc\n"},
        {"UTF-7", "\xE8\xA8\xB1 abc\n"},
        {"UTF-16LE", "\xE8\xA8\xB1\xF0\x9F\x98\x80 abc\n"},
        {"TSCII", "\xE0\xAE\xA4\xE0\xAE\xAE\xE0\xAE\xBF\xE0\xAE\xB4\xE0\xAF\x8D abc\n"},  // தமிழ்
    };
    // Each write syncs megabytes; the bytes are what counts here, and a folder
    // in memory keeps the syncing cheap.
    const TempDir folder(std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                    : std::filesystem::temp_directory_path());
    const std::filesystem::path file = folder / "large.txt";
    for (const auto& test : cases) {
        SCOPED_TRACE(test.encoding);
        // What one more line adds, beyond any header or shift back at the end.
        const std::size_t line_size =
            encoded(test.encoding, test.line + test.line).size() - encoded(test.encoding, test.line).size();
        std::string text;
        for (std::size_t lines = 0; lines <= table_worthwhile_bytes / line_size; ++lines) text += test.line;
        const std::string before = encoded(test.encoding, text + "the last line\n");
        ASSERT_GE(before.size(), table_worthwhile_bytes);
        writeBytes(file, before);

        LineList content = ReplaceFrame::getContent(file, std::string(test.encoding));
        ASSERT_EQ(ReplaceFrame::replaceInLines(content, "last", "final").count, 1u);
        ReplaceFrame::writeFile(file, content, std::string(test.encoding));

        const std::string after = readBytes(file);
        const std::string expected = encoded(test.encoding, text + "the final line\n");
        // Not EXPECT_EQ: a diff of two texts this long would take all memory.
        EXPECT_TRUE(after == expected) << "sizes " << after.size() << " and " << expected.size()
                                       << ", first difference at "
                                       << std::mismatch(after.begin(), after.end(), expected.begin(), expected.end())
                                                  .first -
                                              after.begin();
    }
}

}  // namespace
