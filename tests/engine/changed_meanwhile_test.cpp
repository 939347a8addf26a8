#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/line_ends.h"
#include "changed_meanwhile.h"
#include "test_files.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;

const std::string& former = former_text;

const Change changes[] = {
    {"appended", [](const TempDir& dir) { appendBytes(dir / "a.txt", "one more line\n"); }, "a.txt\n",
     former + "one more line\n"},
    {"truncated", [](const TempDir& dir) { fs::resize_file(dir / "a.txt", 0); }, "a.txt\n", ""},
    {"deleted", [](const TempDir& dir) { fs::remove(dir / "a.txt"); }, "", std::nullopt},
    {"renamed away", [](const TempDir& dir) { fs::rename(dir / "a.txt", dir / "b.txt"); }, "b.txt\n",
     std::nullopt},
    {"replaced by another file",
     [](const TempDir& dir) {
         writeBytes(dir / "c.txt", "another file\n");
         fs::rename(dir / "c.txt", dir / "a.txt");
     },
     "a.txt\n", "another file\n"},
    // As an editor that writes in place: same size, only the time tells.
    {"rewritten to the same size",
     [](const TempDir& dir) {
         const fs::file_time_type modified = fs::last_write_time(dir / "a.txt");
         writeBytes(dir / "a.txt", "FOX and dog\n");
         fs::last_write_time(dir / "a.txt", modified + std::chrono::seconds(2));
     },
     "a.txt\n", "FOX and dog\n"},
    // As `touch -r` or `rsync -t --inplace` after a write: the same size and
    // modification time, so only the status-change time tells.
    {"rewritten to the same size, its time set back",
     [](const TempDir& dir) {
         const fs::file_time_type modified = fs::last_write_time(dir / "a.txt");
         writeBytes(dir / "a.txt", "fox and cat\n");
         fs::last_write_time(dir / "a.txt", modified);
     },
     "a.txt\n", "fox and cat\n"},
};

class ChangedMeanwhile : public testing::TestWithParam<Change> {};

TEST_P(ChangedMeanwhile, TheFileIsLeftAsTheOtherProgramLeftItAndNothingIsMade) { expectChangeKept(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Changes, ChangedMeanwhile, testing::ValuesIn(changes), testNameOf);

// Two runs that read one file before either writes: the later write stops, and
// the file holds the first one's change whole.
TEST(ChangedMeanwhile, OfTwoRunsOnOneFileTheLaterStops) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    writeBytes(file, former);
    const std::optional<std::string> coding = getCoding(file);
    LineList first = getContent(file, coding);
    LineList second = getContent(file, coding);
    replaceInLines(first, "fox", "FOX");
    replaceInLines(second, "dog", "DOG");

    writeFile(file, first, coding);
    try {
        writeFile(file, second, coding);
        ADD_FAILURE() << "the second write went on";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::changed_by_another_program) << error.what();
    }

    EXPECT_EQ(readBytes(file), "FOX and dog" + std::string(platformLineEnd()));
    EXPECT_EQ(listFolder(dir.path()), "a.txt\n");
}

}  // namespace
