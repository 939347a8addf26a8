/*
 * Takes a TemporaryFile to each way its life can end and checks the folder listing and the bytes
 * afterwards. Each case builds the file beside a target in a fresh folder, writes and syncs it,
 * may name it, and then drops, removes, keeps or moves it. The checks come after the inner block
 * has closed, so what the destructor does is part of the result.
 */
#include "engine/temporary_file.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/leftover_name.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using Holding = FileError::LeftBehind::Holding;

// Given both to the constructor and to isLeftoverOf, so a kept name is matched against the same
// identity it was made with.
const FileVersion owner{.device = 0x803, .file_id = 0x1a2b};

// Sorted because directory_iterator promises no order, and bare names because each TempDir has a
// random path.
std::vector<fs::path> namesIn(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// However its run ends, only a kept file stays beside the target, under a name of its kind.
TEST(TemporaryFile, LeavesNothingBesideTheFileButWhatIsKept) {
    struct Case {
        const char* what;
        // An empty path means nothing is kept, and the checks below branch on it.
        std::function<fs::path(TemporaryFile&)> end;  // gives the name of what is kept
    };
    const Case cases[] = {
        {"dropped unfinished", [](TemporaryFile&) { return fs::path(); }},
        {"dropped once named",
         [](TemporaryFile& file) {
             file.name("backup");
             return fs::path();
         }},
        {"removed once named",
         [](TemporaryFile& file) {
             file.name("backup");
             EXPECT_FALSE(file.remove(Holding::former_content));
             file.release([] {});
             return fs::path();
         }},
        {"kept once named",
         [](TemporaryFile& file) {
             file.name("backup");
             return file.keep();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const fs::path target = fs::absolute(dir / "a.txt");
        writeBytes(target, "former");
        // Lives outside the block, because it is compared once the TemporaryFile is gone.
        fs::path kept;
        {
            TemporaryFile file(target, target, "new", owner);
            file.write("new content");
            file.sync();
            kept = c.end(file);
        }
        if (kept.empty()) {
            EXPECT_EQ(namesIn(dir.path()), std::vector<fs::path>{"a.txt"});
            continue;
        }
        EXPECT_TRUE(isLeftoverOf(kept.filename(), "backup", owner)) << kept;
        // The lists are compared in order, so this also holds the kept name to sorting before
        // "a.txt".
        EXPECT_EQ(namesIn(dir.path()), (std::vector<fs::path>{kept.filename(), "a.txt"}));
        EXPECT_EQ(readBytes(kept), "new content");
    }
}

// Named or not, it takes the target's place whole; a place it cannot take is
// left as it was, and nothing stays beside it.
TEST(TemporaryFile, TakesTheTargetsPlaceOrLeavesItAsItWas) {
    struct Case {
        const char* what;
        bool named;
        bool target_folder_gone;
    };
    const Case cases[] = {
        {"unnamed", false, false},
        {"named", true, false},
        {"into a folder that is gone", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir;
        const fs::path target = fs::absolute(dir / "a.txt");
        writeBytes(target, "former");
        {
            TemporaryFile file(target, target, "new", owner);
            file.write("new content");
            file.sync();
            if (c.named) file.name("new");
            // Comes after the last write and any naming, and before replace, in every case.
            file.endWriting();
            NativeFile former;
            if (c.target_folder_gone) {
                try {
                    file.replace(dir / "gone" / "a.txt", former);
                    ADD_FAILURE() << "replaced a file in a folder that is gone";
                } catch (const FileError& e) {
                    // The error carries the target given to the constructor, not the path under
                    // "gone" that was passed to replace.
                    EXPECT_EQ(e.file(), target);
                    EXPECT_EQ(e.kind(), FileError::Kind::cannot_write);
                }
            } else {
                file.replace(target, former);
            }
        }
        EXPECT_EQ(namesIn(dir.path()), std::vector<fs::path>{"a.txt"});
        EXPECT_EQ(readBytes(target), c.target_folder_gone ? "former" : "new content");
    }
}

}  // namespace
