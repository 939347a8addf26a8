#include <chrono>
#include <filesystem>
#include <fstream>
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
    {"deleted", [](const TempDir& dir) { fs::remove(dir / "a.txt"); }, "", std::nullopt,
     [](const TempDir&) {}, true},
    {"renamed away", [](const TempDir& dir) { fs::rename(dir / "a.txt", dir / "b.txt"); }, "b.txt\n",
     std::nullopt},
    {"replaced by another file",
     [](const TempDir& dir) {
         writeBytes(dir / "c.txt", "another file\n");
         fs::rename(dir / "c.txt", dir / "a.txt");
     },
     "a.txt\n", "another file\n", [](const TempDir&) {}, true},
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

// Another program at work on the file while it is rewritten in place, as a
// logger that appends to it: once the backup is whole and the new content
// has begun to go over the file, at the first report of that write (`at_end`:
// at the report once all of it is written), it changes the file through the
// other link. The report made between the backup and the write is the last
// stop point, where the file is still untouched.
class OtherProgramDuringRewrite : public Progress {
public:
    OtherProgramDuringRewrite(fs::path folder, bool at_end, std::function<void()> change)
        : folder_(std::move(folder)), at_end_(at_end), change_(std::move(change)) {}

private:
    void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
        if (stage != Stage::writing || !change_) return;
        if (listFolder(folder_).find("a.txt.backup-") == std::string::npos) return;  // no whole backup yet
        if (done < total) writing_begun_ = true;
        if (!writing_begun_ || (at_end_ && done < total)) return;
        std::function<void()> change = std::move(change_);
        change_ = nullptr;
        change();
    }

    fs::path folder_;
    bool at_end_;
    bool writing_begun_ = false;
    std::function<void()> change_;
};

// What the other program did stays, and so does the backup of the former
// content, and the failure names both.
TEST(ChangedMeanwhile, AChangeDuringARewriteInPlaceIsKeptAndReported) {
    if (!hard_links_rewritten_in_place) GTEST_SKIP() << "hard links are not rewritten in place here";
    const std::string written = "FOX and dog" + std::string(platformLineEnd());
    const struct {
        const char* name;
        bool at_end;
        std::function<void(const fs::path&)> change;
        std::string holds;
        std::optional<std::uint64_t> theirs_from;
    } cases[] = {
        {"a line appended", false, [](const fs::path& link) { appendBytes(link, "logged line\n"); },
         written + "logged line\n", written.size()},
        {"its first byte overwritten",
         true,
         [](const fs::path& link) {
             std::fstream file(link, std::ios::binary | std::ios::in | std::ios::out);
             file.write("X", 1);
         },
         "X" + written.substr(1), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        TempDir elsewhere;
        writeBytes(dir / "a.txt", former);
        fs::create_hard_link(dir / "a.txt", elsewhere / "link.txt");
        const std::optional<std::string> coding = getCoding(dir / "a.txt");
        LineList content = getContent(dir / "a.txt", coding);
        ASSERT_EQ(replaceInLines(content, "fox", "FOX").count, 1u);

        OtherProgramDuringRewrite progress(dir.path(), c.at_end, [&] { c.change(elsewhere / "link.txt"); });
        try {
            writeFile(dir / "a.txt", content, coding, progress);
            ADD_FAILURE() << "the change went unseen";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::changed_during_rewrite) << error.what();
            EXPECT_EQ(error.file(), dir / "a.txt");
            EXPECT_EQ(error.details().byte_offset, c.theirs_from);
            const fs::path kept = error.details().kept_backup;
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(readBytes(dir.path() / kept.filename()), former);
            EXPECT_EQ(listFolder(dir.path()), kept.filename().string() + "\na.txt\n");
        }
        EXPECT_EQ(readBytes(dir / "a.txt"), c.holds);
        EXPECT_EQ(readBytes(elsewhere / "link.txt"), c.holds);
    }
}

}  // namespace
