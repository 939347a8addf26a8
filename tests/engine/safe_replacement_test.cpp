#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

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

}  // namespace
