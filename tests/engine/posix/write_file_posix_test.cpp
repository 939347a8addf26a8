// What only POSIX systems have: permission bits, owners, links, and failures
// that a child process with dropped rights or limits brings about.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "file_status.h"
#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Exit codes of a write run in a child that is expected to fail.
enum : int { failed_as_expected = 0, wrote = 1, other_failure = 2, no_privileges_dropped = 3 };

int expectWriteFailure(const fs::path& file, const LineList& lines, const std::string& cause_part) {
    try {
        writeFile(file, lines, "UTF-8");
        return wrote;
    } catch (const FileError& error) {
        const bool expected = error.kind() == FileError::Kind::cannot_write &&
                              std::string(error.what()).find(cause_part) != std::string::npos;
        return expected ? failed_as_expected : other_failure;
    }
}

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

        writeFile(file, linesOf("new\n"), "UTF-8");

        const struct stat after = statusOf(file);
        EXPECT_EQ(readBytes(file), "new\n");
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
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
        writeFile("two", linesOf("new\n"), "UTF-8");
        // A file that is gone is not made anew, not even through a link.
        EXPECT_THROW(writeFile("dangling", linesOf("made\n"), "UTF-8"), FileError);
    } catch (...) {
        fs::current_path(working);
        throw;
    }
    fs::current_path(working);

    EXPECT_EQ(fs::read_symlink(dir / "two"), "links/one");
    EXPECT_EQ(fs::read_symlink(dir / "links" / "one"), "../real/data.txt");
    EXPECT_EQ(fs::read_symlink(dir / "dangling"), "real/new.txt");
    EXPECT_EQ(readBytes(dir / "real" / "data.txt"), "new\n");
    EXPECT_EQ(listFolder(dir.path()), "dangling\nlinks\nreal\ntwo\n");
    EXPECT_EQ(listFolder(dir / "links"), "one\n");
    EXPECT_EQ(listFolder(dir / "real"), "data.txt\n");
}

TEST(WriteFileLinks, HardLinksStayLinked) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    writeBytes(file, "old content, longer than the new one\n");
    fs::create_hard_link(file, dir / "b.txt");
    const ino_t inode = statusOf(file).st_ino;

    writeFile(file, linesOf("new\n"), "UTF-8");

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

// Counts the reports after the last line, noting each time whether the file
// already holds its new content and its folder only the names it had, or
// whether it is still untouched (while its backup is copied).
class FinalStageProgress : public Progress {
public:
    FinalStageProgress(fs::path file, std::string listing) : file_(std::move(file)), listing_(std::move(listing)) {
        former_size_ = fs::file_size(file_);
    }
    void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
        if (stage != Stage::writing || done != total) return;
        ++reports;
        const std::uintmax_t size = fs::file_size(file_);
        if (size == new_size && listFolder(file_.parent_path()) == listing_) ++with_new_content;
        if (size == former_size_) ++untouched;
    }
    static constexpr std::uintmax_t new_size = 4;  // "new\n"
    int reports = 0;
    int with_new_content = 0;
    int untouched = 0;

private:
    fs::path file_;
    std::string listing_;
    std::uintmax_t former_size_ = 0;
};

// The former 48 MiB, or the backup copy of them, are freed in steps with
// reports between them, and only once the new content is in place and the
// temporary name gone.
TEST(WriteFileRelease, FormerContentIsFreedInStepsOnceTheNewIsInPlace) {
    const std::string former(48 * 1024 * 1024, 'x');
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "rewritten in place with a backup" : "renamed over");
        TempDir dir;
        const fs::path file = formerFile(dir, linked);
        writeBytes(file, former);
        FinalStageProgress progress(file, listFolder(dir.path()));

        writeFile(file, linesOf("new\n"), "UTF-8", progress);

        EXPECT_EQ(readBytes(file), "new\n");
        EXPECT_GE(progress.with_new_content, 3);
        EXPECT_LE(progress.reports - progress.with_new_content - progress.untouched, 3);
    }
}

// A program that still reads the former file keeps all of it.
TEST(WriteFileRelease, FormerContentHeldOpenElsewhereStaysWhole) {
    const std::string former(48 * 1024 * 1024, 'x');
    TempDir dir;
    const fs::path file = dir / "a.txt";
    writeBytes(file, former);
    const int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    writeFile(file, linesOf("new\n"), "UTF-8");

    struct stat status {};
    EXPECT_EQ(::fstat(reader, &status), 0);
    EXPECT_EQ(status.st_size, static_cast<off_t>(former.size()));
    char last = 0;
    EXPECT_EQ(::pread(reader, &last, 1, status.st_size - 1), 1);
    EXPECT_EQ(last, 'x');
    ::close(reader);
    EXPECT_EQ(readBytes(file), "new\n");
}

}  // namespace
