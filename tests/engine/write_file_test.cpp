/*
 * Runs writeFile on a scratch file from two tables of cases and compares the bytes on disk and the
 * folder's listing with what each row demands. The first table holds writes that succeed: its rows
 * spell line ends as plain LF, and inPlatformLineEnds turns them into this system's before the
 * comparison. The second holds writes that must fail, where the error's fields are checked and
 * then the file, which has to be as it was. Each row works in a TempDir of its own, so the order
 * of the rows does not matter.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/line_ends.h"
#include "test_files.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// `changed` pairs an index counted from 0 with the whole new text of that element, LF included:
// {1, "BETA\n"} turns alpha, beta into alpha, BETA. An empty text takes the line out of the file.
struct WriteCase {
    const char* name;
    std::optional<std::string> coding;
    std::string before;
    std::string text;
    std::vector<std::pair<std::size_t, std::string>> changed;
    std::string expected;
};

// Stays above write_cases, whose rows are built from it: objects in one source file are
// initialised in the order of their definitions.
const std::string bom8 = "\xEF\xBB\xBF";

// Literals with zero bytes carry the s suffix, without which the string would end at the first
// zero. "\xFF\xFE" stands apart from "a" because a hex escape swallows the hex digits that follow
// it, and a is one.
const WriteCase write_cases[] = {
    {"utf8_line_replaced", "UTF-8", "alpha\nbeta\n", "alpha\nbeta\n", {{1, "BETA\n"}}, "alpha\nBETA\n"},
    {"emptied_lines_leave_the_file", "UTF-8", "a\n\x1A\nb\n \x1A \n", "a\n\x1A\nb\n \x1A \n", {{1, ""}, {3, ""}},
     "a\nb\n"},
    {"no_final_line_end_added", "UTF-8", "a\nb", "a\nb", {{1, "c"}}, "a\nc"},
    {"all_lines_emptied_gives_zero_bytes", "UTF-8", "\x1A\n\x1A\n", "\x1A\n\x1A\n", {{0, ""}, {1, ""}}, ""},
    {"ascii_written_as_utf8", "ASCII", "name=x\n", "name=x\n", {{0, "name=\xE4\xB8\xAD\n"}},
     "name=\xE4\xB8\xAD\n"},
    // The mark is no text of line 1: it stays when that line is emptied.
    {"utf8_bom_kept", "UTF-8", bom8 + "a\n", bom8 + "a\n", {{0, "b\n"}}, bom8 + "b\n"},
    {"utf8_bom_kept_before_an_emptied_first_line", "UTF-8", bom8 + "a\nb\n", bom8 + "a\nb\n", {{0, ""}},
     bom8 + "b\n"},
    {"utf16_little_endian_bom_kept", "UTF-16", "\xFF\xFE" "a\0\n\0"s, bom8 + "a\n", {{0, "\xE4\xB8\xAD\n"}},
     "\xFF\xFE\x2D\x4E\n\0"s},
    {"utf16_big_endian_bom_kept", "UTF-16", "\xFE\xFF\0a\0\n"s, bom8 + "a\n", {{0, "\xE4\xB8\xAD\n"}},
     "\xFE\xFF\x4E\x2D\0\n"s},
    {"utf32_little_endian_bom_kept", "UTF-32", "\xFF\xFE\0\0" "a\0\0\0"s, bom8 + "a", {{0, "b"}},
     "\xFF\xFE\0\0" "b\0\0\0"s},
    {"bom_alone_when_every_line_is_emptied", "UTF-16", "\xFF\xFE" "a\0\n\0"s, bom8 + "a\n", {{0, ""}},
     "\xFF\xFE"s},
    // 許 and 功 end in 0x5C, a backslash in ASCII.
    {"big5_second_byte_5c", "BIG5", "\xB3\x5C\n", "\xE8\xA8\xB1\n", {{0, "\xE8\xA8\xB1\xE5\x8A\x9F\\\n"}},
     "\xB3\x5C\xA5\x5C\\\n"},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// `expected` as this system writes it: each LF in the code units that its
// byte-order mark, if any, gives.
std::string inPlatformLineEnds(const std::string& expected) {
    // UTF-32 is tried before UTF-16, as FF FE 00 00 also starts with FF FE: the other way round,
    // its text would be handled in units of two bytes.
    if (expected.starts_with("\xFF\xFE\0\0"s)) return withLineEnds(expected, 4, false, platformLineEnd());
    if (expected.starts_with("\0\0\xFE\xFF"s)) return withLineEnds(expected, 4, true, platformLineEnd());
    if (expected.starts_with("\xFF\xFE")) return withLineEnds(expected, 2, false, platformLineEnd());
    if (expected.starts_with("\xFE\xFF")) return withLineEnds(expected, 2, true, platformLineEnd());
    return withLineEnds(expected, 1, false, platformLineEnd());
}

class WriteFileTable : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteFileTable, WritesExactlyTheseBytes) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "target.txt";
    writeBytes(file, c.before);

    writeFile(file, linesOf(c.text, c.changed), c.coding);

    EXPECT_EQ(readBytes(file), inPlatformLineEnds(c.expected));
    EXPECT_EQ(listFolder(dir.path()), "target.txt\n");
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique, so a
// new row's `name` must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, WriteFileTable, testing::ValuesIn(write_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// `line` counts from 1, while the indexes in `changed` count from 0. `line` and `character` are
// none when the failure concerns no place in the text.
struct FailureCase {
    const char* name;
    std::string coding;
    std::string text;
    std::vector<std::pair<std::size_t, std::string>> changed;
    FileError::Kind kind;
    std::optional<std::uint64_t> line;
    std::optional<char32_t> character;
};

const FailureCase failure_cases[] = {
    // The failing line lies in a run that starts after a changed line.
    {"latin1_lacks_a_chinese_character", "ISO-8859-1", "a\nb\nc\nd\xE4\xB8\xAD\ne", {{1, "B\n"}},
     FileError::Kind::unencodable_character, 4, U'\u4E2D'},
    {"line_after_a_shortened_line", "ISO-8859-1", "a\nbb\nc\nd\xE4\xB8\xAD\ne", {{1, "b\n"}},
     FileError::Kind::unencodable_character, 4, U'\u4E2D'},
    {"line_after_a_changed_line_with_more_line_ends", "ISO-8859-1", "a\nbb\nc\nd\xE4\xB8\xAD\ne",
     {{1, "\n\n\n"}}, FileError::Kind::unencodable_character, 4, U'\u4E2D'},
    {"big5_lacks_an_accented_letter", "BIG5", "\xE8\xA8\xB1\n", {{0, "caf\xC3\xA9\n"}},
     FileError::Kind::unencodable_character, 1, U'\u00E9'},
    {"unknown_encoding", "NO-SUCH-ENCODING", "a\n", {}, FileError::Kind::unknown_encoding, std::nullopt,
     std::nullopt},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class WriteFileFailure : public testing::TestWithParam<FailureCase> {};

// Both ways of writing: a lone file, and where links are rewritten in place,
// one with a second hard link.
TEST_P(WriteFileFailure, LeavesTheFileAsItWas) {
    const FailureCase& c = GetParam();
    std::vector<bool> ways = {false};
    if (hard_links_rewritten_in_place) ways.push_back(true);
    for (const bool linked : ways) {
        SCOPED_TRACE(linked ? "hard-linked" : "single link");
        TempDir dir;
        const fs::path file = formerFile(dir, linked);
        // Written out here rather than read from the file, so it has to match what formerFile puts
        // there.
        const std::string before = "former content\n";
        const std::string listing = listFolder(dir.path());

        try {
            writeFile(file, linesOf(c.text, c.changed), c.coding);
            // Records the failure without leaving the test, so the content and the folder are
            // still compared below.
            ADD_FAILURE() << "the write succeeded";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_EQ(error.file(), file);
            EXPECT_EQ(error.details().line, c.line);
            EXPECT_EQ(error.details().character, c.character);
            EXPECT_NE(std::string(error.what()).find(c.coding), std::string::npos) << error.what();
        }
        EXPECT_EQ(readBytes(file), before);
        EXPECT_EQ(listFolder(dir.path()), listing);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFileFailure, testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
