// The in-place rewrite when putting the former content back fails as well:
// the backup copy is then the only whole copy, and it must stay.
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "safe_replacement.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

TEST(SafeReplacement, ABackupThatCannotGoBackIsKeptAndNamed) {
    TempDir dir;
    const fs::path file = formerFile(dir, true);  // hard-linked: rewritten in place
    SafeReplacement replacement(file, std::nullopt);
    // The real write fails after a folder has taken the file's name, so that
    // the file cannot be opened again to put the former content back.
    SafeReplacement::Producer produce = [runs = 0, &file, &dir](const SafeReplacement::Sink& sink) mutable {
        sink("new content\n");
        if (++runs < 2) return;
        fs::rename(file, dir / "moved.txt");
        fs::create_directory(file);
        throw std::runtime_error("interrupted");
    };

    try {
        replacement.write(produce);
        FAIL() << "the write succeeded";
    } catch (const FileError& error) {
        const fs::path kept = error.details().kept_backup;
        ASSERT_FALSE(kept.empty()) << error.what();
        EXPECT_NE(std::string(error.what()).find("interrupted"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(kept.string()), std::string::npos) << error.what();
        EXPECT_EQ(readBytes(kept), "former content\n");
    }
}

}  // namespace
