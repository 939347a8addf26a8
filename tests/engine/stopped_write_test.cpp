#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_turn.h"
#include "engine/line_ends.h"
#include "test_files.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;

const std::string line = "the quick brown fox jumps over the lazy dog\n";
const std::string replaced_line = "the quick brown FOX jumps over the lazy dog\n";

// More than one step of freeing the former content, so that the write has
// pieces after the new content is in place.
std::string largeText(const std::string& of_line) {
    std::string text;
    while (text.size() < 17 * 1024 * 1024) text += of_line;
    return text;
}

// Asks to stop from the `after`-th report of the writing stage on, as a stop
// button pressed once would; counts the reports it was asked at.
class StopAsked : public Progress {
public:
    explicit StopAsked(int after) : after_(after) {}
    int asked = 0;

private:
    void report(Stage stage, std::uint64_t, std::uint64_t) override {
        if (stage == Stage::writing && ++reports_ >= after_) ++asked;
    }
    bool stopRequested() override { return asked > 0; }

    int after_;
    int reports_ = 0;
};

// Both ways of writing: a lone file, and where links are rewritten in place,
// one with a second hard link.
std::vector<bool> ways() {
    std::vector<bool> ways = {false};
    if (hard_links_rewritten_in_place) ways.push_back(true);
    return ways;
}

// What the turn detects in the text, read once.
std::optional<std::string> codingOf(const std::string& text) {
    const TempDir dir;
    writeBytes(dir / "a.txt", text);
    return getCoding(dir / "a.txt");
}

// A file holding `former` in a folder of its own, with a second hard link
// elsewhere when `linked`.
struct FormerFile {
    FormerFile(const std::string& former, bool linked) {
        writeBytes(file, former);
        if (linked) fs::create_hard_link(file, elsewhere / "link.txt");
    }
    TempDir dir;
    TempDir elsewhere;
    const fs::path file = dir / "a.txt";
};

// A stop asked at any report of the writing stage of a file's turn: before
// the new content is in place it leaves the file as it was, with nothing
// beside it; after that the file is finished first (the pieces that follow,
// the text freed in steps among them, still report, but none of them stops),
// and it holds the new content, with nothing beside it. Every report of the
// write is tried with the text read and replaced once, as the turn would
// have it; the whole turn then runs once, asked from the first report that
// did not stop the write on, which reaches the pieces that follow it.
TEST(StoppedWrite, TheFileIsWhollyOldOrWhollyNewAndNothingIsLeft) {
    const std::string former = largeText(line);
    const std::optional<std::string> coding = codingOf(former);
    const LineList content(largeText(replaced_line));
    // Written anew, with the platform's line ends.
    const std::string expected = withLineEnds(largeText(replaced_line), 1, false, platformLineEnd());
    for (const bool linked : ways()) {
        // Every other report, which still meets each kind of piece.
        std::optional<int> finished_at;
        int asked_in_write = 0;
        for (int after = 1; !finished_at; after += 2) {
            SCOPED_TRACE((linked ? "with a second hard link, asked at report " : "asked at report ") +
                         std::to_string(after));
            const FormerFile at(former, linked);
            StopAsked stop(after);
            try {
                writeFile(at.file, content, coding, stop);
            } catch (const RunStopped&) {
                EXPECT_TRUE(stop.stopped());
                EXPECT_EQ(readBytes(at.file) == former, true);
                EXPECT_EQ(listFolder(at.dir.path()), "a.txt\n");
                continue;
            }
            // Asked within the write's pieces once the new content is in
            // place, or from a report past its last one.
            EXPECT_GT(after, 1);
            EXPECT_FALSE(stop.stopped());
            EXPECT_EQ(readBytes(at.file) == expected, true);
            EXPECT_EQ(listFolder(at.dir.path()), "a.txt\n");
            finished_at = after;
            asked_in_write = stop.asked;
        }

        SCOPED_TRACE((linked ? "the whole turn with a second hard link, asked at report "
                             : "the whole turn, asked at report ") +
                     std::to_string(*finished_at));
        const FormerFile at(former, linked);
        StopAsked stop(*finished_at);
        replaceInFile(at.file, "fox", "FOX", stop);
        EXPECT_FALSE(stop.stopped());
        EXPECT_GT(stop.asked, asked_in_write);
        EXPECT_EQ(readBytes(at.file) == expected, true);
        EXPECT_EQ(listFolder(at.dir.path()), "a.txt\n");
    }
}

}  // namespace
