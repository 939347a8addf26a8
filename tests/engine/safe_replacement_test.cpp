#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "engine/progress.h"
#include "engine/safe_replacement.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// A producer that gives its bytes on the dry run and fails halfway through the
// real write, with an exception that is not a FileError (as bad_alloc would be).
SafeReplacement::Producer failingOnSecondRun() {
    return [runs = 0](const SafeReplacement::Sink& sink) mutable {
        sink("new first half\n");
        if (++runs == 2) throw std::runtime_error("interrupted");
        sink("new second half\n");
    };
}

TEST(SafeReplacement, AnyFailureMidwayPutsTheFormerContentBack) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "rewritten in place with a backup" : "renamed over");
        TempDir dir;
        const fs::path file = formerFile(dir, linked);
        const std::string listing = listFolder(dir.path());

        SafeReplacement replacement(file, std::nullopt);
        SafeReplacement::Producer produce = failingOnSecondRun();
        if (!linked) produce(SafeReplacement::Sink([](std::string_view) {}));  // the rename path has no dry run
        EXPECT_THROW(replacement.write(produce), std::runtime_error);

        EXPECT_EQ(readBytes(file), "former content\n");
        if (linked) {
            EXPECT_EQ(readBytes(dir / "other.txt"), "former content\n");
        }
        EXPECT_EQ(listFolder(dir.path()), listing);
    }
}

// A file with a second hard link, three pieces and a bit long, is copied to
// its backup piece by piece: a stop at any call of `between_pieces` before
// the file is emptied leaves it as it was, to its modification time, with
// no backup beside it. Without a stop, the copy calls it at least once a piece.
TEST(SafeReplacement, AStopDuringTheBackupCopyLeavesTheFileUntouched) {
    constexpr std::size_t pieces = 3;
    const std::string former = std::string(pieces * bytes_between_reports + 1, 'a') + "\n";
    const auto produce = [](const SafeReplacement::Sink& sink) { sink("new content\n"); };

    // A file with a second name, rewritten in place, its time an hour back so
    // that any write shows.
    const auto linkedFileOfAnHourAgo = [&](const TempDir& dir) {
        const fs::path file = dir / "a.txt";
        writeBytes(file, former);
        fs::create_hard_link(file, dir / "link.txt");
        const fs::file_time_type modified = fs::last_write_time(file) - std::chrono::hours(1);
        fs::last_write_time(file, modified);
        return std::pair(file, modified);
    };

    // The calls made while the file is untouched, counted on a run that is not stopped.
    std::size_t calls_before_emptying = 0;
    {
        TempDir dir;
        const auto [file, modified] = linkedFileOfAnHourAgo(dir);
        bool emptied = false;
        SafeReplacement(file, std::nullopt).write(produce, [&] {
            emptied = emptied || fs::file_size(file) != former.size() || fs::last_write_time(file) != modified;
            if (!emptied) ++calls_before_emptying;
        });
        EXPECT_EQ(readBytes(file), "new content\n");
    }
    EXPECT_GT(calls_before_emptying, pieces);

    for (std::size_t stop_at = 1; stop_at <= calls_before_emptying; ++stop_at) {
        SCOPED_TRACE("stopped at call " + std::to_string(stop_at));
        TempDir dir;
        const auto [file, modified] = linkedFileOfAnHourAgo(dir);
        std::size_t calls = 0;
        EXPECT_THROW(SafeReplacement(file, std::nullopt).write(produce,
                                                                [&] {
                                                                    if (++calls == stop_at) throw RunStopped();
                                                                }),
                     RunStopped);
        EXPECT_EQ(readBytes(file) == former, true);
        EXPECT_EQ(fs::last_write_time(file) == modified, true);
        EXPECT_EQ(listFolder(dir.path()), "a.txt\nlink.txt\n");
    }
}

}  // namespace
