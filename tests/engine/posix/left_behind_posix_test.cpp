#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"
#include "immutable_folder.h"
#include "writing_stage.h"
#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// A death that no handler sees, in the midst of writing the new file: the
// file stays whole, and nothing is left beside it.
TEST(LeftBehind, AKillWhileTheNewFileIsWrittenLeavesNothing) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    const std::string former = largeText();
    writeBytes(file, former);

    const int code = exitCodeInChild([&] {
        WritingStage kill(1, [] { ::kill(::getpid(), SIGKILL); });
        replaceIn(file, kill);
        return 0;
    });

    EXPECT_EQ(code, 128 + SIGKILL);
    EXPECT_EQ(readBytes(file), former);
    EXPECT_EQ(listFolder(dir.path()), "a.txt\n");
}

// Killed midway through a rewrite in place, the file is torn; the backup
// beside it holds all of its former content, and the next run stops there
// and names it rather than work on the torn file.
TEST(LeftBehind, TheNextRunFindsTheBackupOfARewriteCutOffByAKill) {
    const HardLinkedFile linked;
    const auto& [dir, elsewhere, file, other_name, former] = linked;

    const int code = exitCodeInChild([&] {
        WritingStage kill(2, [] { ::kill(::getpid(), SIGKILL); });
        replaceIn(file, kill);
        return 0;
    });
    ASSERT_EQ(code, 128 + SIGKILL);
    EXPECT_NE(readBytes(file), former);
    fs::path backup;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().starts_with(".a.txt.backup-")) backup = entry.path();
    }
    ASSERT_FALSE(backup.empty()) << listFolder(dir.path());
    EXPECT_EQ(readBytes(backup), former);

    const std::string torn = readBytes(file);
    try {
        replaceIn(file, Progress::none());
        ADD_FAILURE() << "the next run went on";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::interrupted_rewrite_found) << error.what();
        EXPECT_EQ(error.details().kept_backup, backup);
    }
    EXPECT_EQ(readBytes(file), torn);
    EXPECT_EQ(readBytes(backup), former);
    EXPECT_EQ(listFolder(dir.path()), backup.filename().string() + "\na.txt\n");
}

// The folder is made immutable while the new file is written: it cannot get
// a name, so the file keeps its former content and nothing is left.
TEST(LeftBehind, AFolderThatRefusesNewNamesLeavesTheFileAsItWas) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    const std::string former = largeText();
    writeBytes(file, former);
    ImmutableFolder folder(dir.path());
    bool immutable = false;
    WritingStage freeze(1, [&] { immutable = folder.set(); });

    EXPECT_THROW(replaceIn(file, freeze), FileError);
    if (!immutable) GTEST_SKIP() << "the folder cannot be made immutable here";

    EXPECT_EQ(readBytes(file), former);
    EXPECT_EQ(listFolder(dir.path()), "a.txt\n");
}

// A rewrite in place of a file with a second name, during whose writing the
// folder is made immutable: nothing can be removed from it by then. With
// `stop`, a stop is asked at that moment too.
struct FrozenRewrite {
    std::optional<FileError> failure;
    bool immutable = false;
    bool stopped = false;
};

FrozenRewrite rewriteInFreezingFolder(const fs::path& file, bool stop) {
    class FreezeThenMaybeStop : public WritingStage {
    public:
        FreezeThenMaybeStop(std::function<void()> act, bool stop) : WritingStage(2, std::move(act)), stop_(stop) {}

    private:
        bool stopRequested() override { return stop_ && acted(); }
        bool stop_;
    };
    TempDir elsewhere;
    fs::create_hard_link(file, elsewhere / "link.txt");
    ImmutableFolder folder(file.parent_path());
    FrozenRewrite result;
    FreezeThenMaybeStop stage([&] { result.immutable = folder.set(); }, stop);
    try {
        replaceIn(file, stage);
    } catch (const FileError& error) {
        result.failure = error;
    }
    result.stopped = stage.stopped();
    return result;
}

// The backup beside `file`, named with its size, holding `former` whole.
void expectBackupNamed(const FileError& failure, const fs::path& file, const std::string& former) {
    const auto& left = failure.details().left_behind;
    ASSERT_TRUE(left) << failure.what();
    EXPECT_EQ(left->holds, FileError::LeftBehind::Holding::former_content);
    EXPECT_EQ(left->size, former.size());
    EXPECT_EQ(left->file.parent_path(), file.parent_path());
    EXPECT_TRUE(left->file.filename().string().starts_with(".a.txt.backup-"));
    EXPECT_EQ(readBytes(left->file), former);
    EXPECT_EQ(listFolder(file.parent_path()), left->file.filename().string() + "\na.txt\n");
}

// The file gets its new content, but its backup cannot be removed, and the
// failure names it with its size and what it holds.
TEST(LeftBehind, ABackupThatCannotBeRemovedIsNamedWithItsSize) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    const std::string former = largeText();
    writeBytes(file, former);

    const FrozenRewrite rewrite = rewriteInFreezingFolder(file, false);
    if (!rewrite.immutable) GTEST_SKIP() << "the folder cannot be made immutable here";
    ASSERT_TRUE(rewrite.failure);
    EXPECT_EQ(rewrite.failure->kind(), FileError::Kind::copy_left_behind) << rewrite.failure->what();
    EXPECT_EQ(readBytes(file), replaced(former));
    expectBackupNamed(*rewrite.failure, file, former);
}

// A stop asked then: the former content goes back, and the stop comes out as
// a failure that names the backup left beside the file, with its size.
TEST(LeftBehind, AStopThatCannotRemoveTheBackupNamesIt) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    const std::string former = largeText();
    writeBytes(file, former);

    const FrozenRewrite rewrite = rewriteInFreezingFolder(file, true);
    if (!rewrite.immutable) GTEST_SKIP() << "the folder cannot be made immutable here";
    ASSERT_TRUE(rewrite.failure);
    EXPECT_TRUE(rewrite.stopped);
    EXPECT_EQ(rewrite.failure->kind(), FileError::Kind::cannot_write) << rewrite.failure->what();
    EXPECT_TRUE(rewrite.failure->details().kept_backup.empty());
    EXPECT_EQ(readBytes(file), former);
    expectBackupNamed(*rewrite.failure, file, former);
}

}  // namespace
