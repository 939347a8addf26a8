#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_turn.h"
#include "engine/line_ends.h"
#include "test_files.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;

// More than one step of freeing the former content, so that the write has
// pieces after the new content is in place.
std::string largeText() {
    std::string text;
    while (text.size() < 17 * 1024 * 1024) text += "the quick brown fox jumps over the lazy dog\n";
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

// A stop asked at any report of the writing stage of a file's turn: before
// the new content is in place it leaves the file as it was, with nothing
// beside it; after that the file is finished first (the pieces that follow,
// the text freed in steps among them, still report, but none of them stops),
// and it holds the new content, with nothing beside it.
TEST(StoppedWrite, TheFileIsWhollyOldOrWhollyNewAndNothingIsLeft) {
    const std::string former = largeText();
    std::string expected = former;
    for (std::size_t at = expected.find("fox"); at != std::string::npos; at = expected.find("fox", at)) {
        expected.replace(at, 3, "FOX");
    }
    // Written anew, with the platform's line ends.
    expected = withLineEnds(expected, 1, false, platformLineEnd());
    for (const bool linked : ways()) {
        // Every other report, which still meets each kind of piece.
        for (int after = 1;; after += 2) {
            SCOPED_TRACE((linked ? "with a second hard link, asked at report " : "asked at report ") +
                         std::to_string(after));
            TempDir dir;
            TempDir elsewhere;
            const fs::path file = dir / "a.txt";
            writeBytes(file, former);
            if (linked) fs::create_hard_link(file, elsewhere / "link.txt");
            StopAsked stop(after);
            try {
                replaceInFile(file, "fox", "FOX", stop);
            } catch (const RunStopped&) {
                EXPECT_TRUE(stop.stopped());
                EXPECT_EQ(readBytes(file) == former, true);
                EXPECT_EQ(listFolder(dir.path()), "a.txt\n");
                continue;
            }
            EXPECT_GT(after, 1);
            EXPECT_FALSE(stop.stopped());
            EXPECT_GT(stop.asked, 0);
            EXPECT_EQ(readBytes(file) == expected, true);
            EXPECT_EQ(listFolder(dir.path()), "a.txt\n");
            break;
        }
    }
}

}  // namespace
