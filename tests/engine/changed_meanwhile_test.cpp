#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/line_ends.h"
#include "test_files.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;

// What another program does to a.txt between the run's read and its write,
// and what the folder holds afterwards: the other program's doing, untouched.
struct Change {
    const char* name;
    std::function<void(const TempDir&)> make;
    std::string listing;
    std::optional<std::string> a_txt;  // none: there is no a.txt
};

const std::string former = "fox and dog\n";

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
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ChangedMeanwhile : public testing::TestWithParam<Change> {};

// Both ways of writing: a lone file, and where links are rewritten in place,
// one with a second hard link.
TEST_P(ChangedMeanwhile, TheFileIsLeftAsTheOtherProgramLeftItAndNothingIsMade) {
    const Change& change = GetParam();
    std::vector<bool> ways = {false};
    if (hard_links_rewritten_in_place) ways.push_back(true);
    for (const bool linked : ways) {
        SCOPED_TRACE(linked ? "with a second hard link" : "a lone file");
        TempDir dir;
        writeBytes(dir / "a.txt", former);
        TempDir elsewhere;  // the second link, out of the folder's listing
        if (linked) fs::create_hard_link(dir / "a.txt", elsewhere / "link.txt");
        const std::optional<std::string> coding = getCoding(dir / "a.txt");
        LineList content = getContent(dir / "a.txt", coding);
        ASSERT_EQ(replaceInLines(content, "fox", "FOX").count, 1u);

        change.make(dir);
        try {
            writeFile(dir / "a.txt", content, coding);
            ADD_FAILURE() << "the write went on";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::changed_by_another_program) << error.what();
            EXPECT_EQ(error.file(), dir / "a.txt");
        }

        EXPECT_EQ(listFolder(dir.path()), change.listing);
        if (change.a_txt) {
            EXPECT_EQ(readBytes(dir / "a.txt"), *change.a_txt);
        }
        if (linked) {
            EXPECT_EQ(listFolder(elsewhere.path()), "link.txt\n");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedMeanwhile, testing::ValuesIn(changes),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name) if (c == ' ') c = '_';
                             return name;
                         });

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
