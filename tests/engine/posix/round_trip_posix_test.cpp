// Large files in the encodings that glibc's iconv has, the expected bytes from
// iconv itself.
#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/decode_table.h"
#include "engine/file_turn.h"
#include "test_files.h"

namespace {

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
        // Decoded by table, one byte to one character, where glibc would join
        // a letter and its marks.
        {"CP1255", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc\n"},          // שלום
        {"WINDOWS-1258", "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t abc\n"},      // Tiếng Việt
        {"TCVN", "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t abc\n"},
        // Refused by the tables.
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

        LineList content = getContent(file, std::string(test.encoding));
        ASSERT_EQ(replaceInLines(content, "last", "final").count, 1u);
        writeFile(file, content, std::string(test.encoding));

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
