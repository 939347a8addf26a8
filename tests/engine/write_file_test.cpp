#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "replace_frame.h"
#include "child_process.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A line list as the read gives it, with some lines changed as the replacement would.
LineList linesOf(std::string text, const std::vector<std::pair<std::size_t, std::string>>& changed = {}) {
    LineList lines(std::move(text));
    for (const auto& [index, line] : changed) lines.replace(index, line);
    return lines;
}

struct stat statusOf(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + file.string());
    return status;
}

// Exit codes of a write run in a child that is expected to fail.
enum : int { failed_as_expected = 0, wrote = 1, other_failure = 2, no_privileges_dropped = 3 };

int expectWriteFailure(const fs::path& file, const LineList& lines, const std::string& cause_part) {
    try {
        ReplaceFrame::writeFile(file, lines, "UTF-8");
        return wrote;
    } catch (const FileError& error) {
        const bool expected = error.kind() == FileError::Kind::cannot_write &&
                              std::string(error.what()).find(cause_part) != std::string::npos;
        return expected ? failed_as_expected : other_failure;
    }
}

struct WriteCase {
    const char* name;
    std::optional<std::string> coding;
    std::optional<std::string> before;  // none: the file has gone
    std::string text;
    std::vector<std::pair<std::size_t, std::string>> changed;
    std::string expected;
};

const std::string bom8 = "\xEF\xBB\xBF";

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
    {"utf16_gone_file_big_endian", "UTF-16", std::nullopt, bom8 + "a", {}, "\xFE\xFF\0a"s},
    // 許 and 功 end in 0x5C, a backslash in ASCII.
    {"big5_second_byte_5c", "BIG5", "\xB3\x5C\n", "\xE8\xA8\xB1\n", {{0, "\xE8\xA8\xB1\xE5\x8A\x9F\\\n"}},
     "\xB3\x5C\xA5\x5C\\\n"},
    {"gone_file_created_anew", "UTF-8", std::nullopt, "new\n", {}, "new\n"},
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteFileTable : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteFileTable, WritesExactlyTheseBytes) {
    const WriteCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "target.txt";
    if (c.before) writeBytes(file, *c.before);

    ReplaceFrame::writeFile(file, linesOf(c.text, c.changed), c.coding);

    EXPECT_EQ(readBytes(file), c.expected);
    EXPECT_EQ(listFolder(dir.path()), "target.txt\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFileTable, testing::ValuesIn(write_cases),
                         [](const auto& info) { return std::string(info.param.name); });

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

// Both ways of writing: a lone file, and one with a second hard link.
TEST_P(WriteFileFailure, LeavesTheFileAsItWas) {
    const FailureCase& c = GetParam();
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard-linked" : "single link");
        TempDir dir;
        const fs::path file = formerFile(dir, linked);
        const std::string before = "former content\n";
        const std::string listing = listFolder(dir.path());

        try {
            ReplaceFrame::writeFile(file, linesOf(c.text, c.changed), c.coding);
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

TEST(WriteFileAttributes, PermissionBitsOwnerAndGroupAreKept) {
    for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{04755}}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const fs::path file = dir / "kept.txt";
        writeBytes(file, "old\n");
        // Only root can give a file away; others check that their own ids stay.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
        }
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        const struct stat before = statusOf(file);

        ReplaceFrame::writeFile(file, linesOf("new\n"), "UTF-8");

        const struct stat after = statusOf(file);
        EXPECT_EQ(readBytes(file), "new\n");
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
}

TEST(WriteFileAttributes, GoneFileGetsTheUsualPermissions) {
    TempDir dir;
    const fs::path file = dir / "gone.txt";
    const mode_t mask = ::umask(0);
    ::umask(mask);

    ReplaceFrame::writeFile(file, linesOf("x\n"), "UTF-8");

    EXPECT_EQ(statusOf(file).st_mode & 07777, 0666 & ~mask);
}

// Relative names and relative links, resolved from the working folder as the reads do.
TEST(WriteFileLinks, SymbolicLinksStayLinksAndTheirTargetChanges) {
    TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    writeBytes(dir / "real" / "data.txt", "old\n");
    fs::create_symlink("../real/data.txt", dir / "links" / "one");
    fs::create_symlink("links/one", dir / "two");
    fs::create_symlink("real/new.txt", dir / "dangling");

    const fs::path working = fs::current_path();
    fs::current_path(dir.path());
    try {
        ReplaceFrame::writeFile("two", linesOf("new\n"), "UTF-8");
        ReplaceFrame::writeFile("dangling", linesOf("made\n"), "UTF-8");
    } catch (...) {
        fs::current_path(working);
        throw;
    }
    fs::current_path(working);

    EXPECT_EQ(fs::read_symlink(dir / "two"), "links/one");
    EXPECT_EQ(fs::read_symlink(dir / "links" / "one"), "../real/data.txt");
    EXPECT_EQ(fs::read_symlink(dir / "dangling"), "real/new.txt");
    EXPECT_EQ(readBytes(dir / "real" / "data.txt"), "new\n");
    EXPECT_EQ(readBytes(dir / "real" / "new.txt"), "made\n");
    EXPECT_EQ(listFolder(dir.path()), "dangling\nlinks\nreal\ntwo\n");
    EXPECT_EQ(listFolder(dir / "links"), "one\n");
    EXPECT_EQ(listFolder(dir / "real"), "data.txt\nnew.txt\n");
}

TEST(WriteFileLinks, HardLinksStayLinked) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    writeBytes(file, "old content, longer than the new one\n");
    fs::create_hard_link(file, dir / "b.txt");
    const ino_t inode = statusOf(file).st_ino;

    ReplaceFrame::writeFile(file, linesOf("new\n"), "UTF-8");

    EXPECT_EQ(statusOf(file).st_ino, inode);
    EXPECT_EQ(fs::hard_link_count(file), 2u);
    EXPECT_EQ(readBytes(dir / "b.txt"), "new\n");
    EXPECT_EQ(listFolder(dir.path()), "a.txt\nb.txt\n");
}

// As root permission bits stop nothing, so the child gives up root first:
// a rename in a folder the user may write would slip past the read-only file.
TEST(WriteFileFailures, ReadOnlyFileFailsForAnUnprivilegedUser) {
    TempDir dir;
    const fs::path folder = dir / "users";
    fs::create_directory(folder);
    const fs::path file = folder / "read-only.txt";
    writeBytes(file, "keep me\n");
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);

    const int code = exitCodeInChild([&] {
        if (!becomeNobody()) return int{no_privileges_dropped};
        return expectWriteFailure(file, linesOf("changed\n"), std::strerror(EACCES));
    });

    EXPECT_EQ(code, failed_as_expected);
    EXPECT_EQ(readBytes(file), "keep me\n");
    EXPECT_EQ(listFolder(folder), "read-only.txt\n");
}

// The file size limit makes write() fail with EFBIG partway through the new
// content, as a full disk would.
TEST(WriteFileFailures, FailureMidwayKeepsTheFormerContent) {
    std::string long_text;
    for (int i = 0; i < 20000; ++i) long_text += "line " + std::to_string(i) + "\n";
    const LineList lines = linesOf(long_text);
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "rewritten in place with a backup" : "renamed over");
        TempDir dir;
        const fs::path file = formerFile(dir, linked);
        const std::string before = "former content\n";
        const std::string listing = listFolder(dir.path());

        const int code = exitCodeInChild([&] {
            const rlimit limit{16 * 1024, 16 * 1024};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 4;
            return expectWriteFailure(file, lines, std::strerror(EFBIG));
        });

        EXPECT_EQ(code, failed_as_expected);
        EXPECT_EQ(readBytes(file), before);
        EXPECT_EQ(listFolder(dir.path()), listing);
        if (linked) {
            EXPECT_EQ(readBytes(dir / "other.txt"), before);
        }
    }
}

}  // namespace
