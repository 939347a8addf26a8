// Whose a backup or a new file beside a file is: found by the file's
// identity through any of its names, never by a name's first bytes, and a
// live run's told from a dead one's.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "engine/file_error.h"
#include "engine/leftover_name.h"
#include "engine/native_file.h"
#include "engine/posix/status_version.h"
#include "engine/utf8_validation.h"
#include "test_files.h"
#include "writing_stage.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* mark_attribute = "user.replace-content.backup";

// Kills a turn over `file`, which has another name, while it rewrites the
// file in place; gives the backup that is left beside it.
fs::path killedMidRewrite(const fs::path& file) {
    const int code = exitCodeInChild([&] {
        WritingStage kill(2, [] { ::kill(::getpid(), SIGKILL); });
        replaceIn(file, kill);
        return 0;
    });
    EXPECT_EQ(code, 128 + SIGKILL);
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().find(".backup-") != std::string::npos) return entry.path();
    }
    ADD_FAILURE() << "no backup beside " << file << ":\n" << listFolder(file.parent_path());
    return {};
}

// The kind of failure of a turn over `file`, or nothing when it went on.
std::optional<FileError::Kind> refusal(const fs::path& file, const fs::path& backup_named = {}) {
    try {
        replaceIn(file, Progress::none());
    } catch (const FileError& error) {
        if (!backup_named.empty()) {
            EXPECT_EQ(error.details().kept_backup, backup_named) << error.what();
        }
        return error.kind();
    }
    return std::nullopt;
}

bool marked(const fs::path& file) { return ::getxattr(file.c_str(), mark_attribute, nullptr, 0) >= 0; }

FileVersion versionOfName(const fs::path& file) {
    struct stat status;
    EXPECT_EQ(::stat(file.c_str(), &status), 0);
    return versionOf(status);
}

// After a kill, every name of the file, in any folder, and the file moved
// are refused with the backup named; nothing is touched.
TEST(RewriteMark, EveryNameOfAFileCutOffMidRewriteIsRefused) {
    const HardLinkedFile linked;
    const auto& [dir, elsewhere, file, other_name, former] = linked;
    fs::create_symlink(other_name, elsewhere / "link.txt");

    const fs::path backup = killedMidRewrite(file);
    ASSERT_FALSE(backup.empty());
    const std::string torn = readBytes(file);
    fs::rename(file, dir / "c.txt");
    for (const fs::path& name : {other_name, elsewhere / "link.txt", dir / "c.txt"}) {
        EXPECT_EQ(refusal(name, fs::absolute(backup)), FileError::Kind::interrupted_rewrite_found) << name;
    }
    EXPECT_EQ(readBytes(dir / "c.txt"), torn);
    EXPECT_EQ(readBytes(backup), former);

    // Restored and the backup removed, as the box tells: the mark goes with it.
    fs::copy_file(backup, dir / "c.txt", fs::copy_options::overwrite_existing);
    fs::remove(backup);
    EXPECT_EQ(refusal(other_name), std::nullopt);
    EXPECT_EQ(readBytes(dir / "c.txt"), replaced(former));
    EXPECT_FALSE(marked(dir / "c.txt"));
    EXPECT_EQ(listFolder(dir.path()), "c.txt\n");
}

// Names that share their first 200 bytes (68 three-byte characters): a
// backup of one is never taken for the other's, and is named on a character
// boundary. A file made anew under the name of one cut off is not refused.
TEST(RewriteMark, ABackupBelongsToItsFileAlone) {
    TempDir dir;
    std::string shared;
    for (int i = 0; i < 68; ++i) shared += utf8Of(U'中');
    const fs::path first = dir / (shared + "第一版.txt");
    const fs::path second = dir / (shared + "第二版.txt");
    const std::string former = largeText();
    for (const fs::path& file : {first, second}) {
        writeBytes(file, former);
        fs::create_hard_link(file, file.string() + ".link");
    }

    const fs::path backup = killedMidRewrite(first);
    ASSERT_FALSE(backup.empty());
    EXPECT_TRUE(isUtf8BeyondAscii(backup.filename().string())) << backup;
    EXPECT_EQ(readBytes(backup), former);
    EXPECT_EQ(refusal(first), FileError::Kind::interrupted_rewrite_found);
    EXPECT_EQ(refusal(second), std::nullopt);
    EXPECT_EQ(readBytes(second), replaced(former));

    // Its number may well be given to the new file.
    fs::remove(first);
    fs::remove(first.string() + ".link");
    writeBytes(first, former);
    EXPECT_EQ(refusal(first), std::nullopt);
    EXPECT_EQ(readBytes(first), replaced(former));
    EXPECT_EQ(readBytes(backup), former);
}

// A second run while the first rewrites the file in place is refused as
// under way, through another name too, and touches nothing; the first
// finishes and leaves neither backup nor mark.
TEST(RewriteMark, ARewriteUnderWayIsNotTakenForOneCutOff) {
    const HardLinkedFile linked;
    const auto& [dir, elsewhere, file, other_name, former] = linked;

    std::vector<std::optional<FileError::Kind>> seen;
    WritingStage second_run(2, [&] {
        const std::string midway = readBytes(file);
        for (const fs::path& name : {file, other_name}) seen.push_back(refusal(name));
        EXPECT_EQ(readBytes(file), midway);
    });
    replaceIn(file, second_run);
    ASSERT_TRUE(second_run.acted());
    EXPECT_EQ(seen, (std::vector<std::optional<FileError::Kind>>(2, FileError::Kind::rewrite_under_way)));
    EXPECT_EQ(readBytes(file), replaced(former));
    EXPECT_FALSE(marked(file));
    EXPECT_EQ(listFolder(dir.path()), "a.txt\n");
}

// A new file a dead run named for this file is removed by the next run; a
// live run's (locked), another file's and a name that only looks alike stay.
TEST(RewriteMark, TheNextRunRemovesTheNewFileOfADeadRunOnly) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    writeBytes(file, "fox\n");
    const std::string stem = leftoverStem(file, "new", versionOfName(file));
    const fs::path dead = dir / (stem + "dead01");
    const fs::path live = dir / (stem + "live01");
    const fs::path anothers = dir / (leftoverStem(file, "new", FileVersion{.device = 1, .file_id = 2}) + "other1");
    const fs::path look_alike = dir / ".a.txt.new-abc123";
    for (const fs::path& leftover : {dead, live, anothers, look_alike}) writeBytes(leftover, "FOX\n");
    const NativeFile live_run(::open(live.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(live_run.get(), LOCK_EX), 0);

    EXPECT_EQ(refusal(file), std::nullopt);
    EXPECT_EQ(readBytes(file), "FOX\n");
    EXPECT_FALSE(fs::exists(dead));
    for (const fs::path& kept : {live, anothers, look_alike}) EXPECT_TRUE(fs::exists(kept)) << kept;
}

}  // namespace
