// The in-place rewrite when putting the former content back fails as well:
// the backup copy is then the only whole copy, and it must stay.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "engine/safe_replacement.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Keeps the files this process writes below `bytes` for its lifetime, with
// the signal that would end the process at the limit ignored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        ::signal(SIGXFSZ, previous_handler_);
    }

private:
    rlimit before_{};
    sighandler_t previous_handler_;
};

TEST(SafeReplacement, ABackupThatCannotGoBackIsKeptAndNamed) {
    TempDir dir;
    const fs::path file = formerFile(dir, true);  // hard-linked: rewritten in place
    SafeReplacement replacement(file, std::nullopt);
    // Once the backup is made, no file may grow past 8 bytes: the new content
    // fails, and so does putting the former content back.
    std::optional<FileSizeLimit> limit;
    SafeReplacement::Producer produce = [runs = 0, &limit](const SafeReplacement::Sink& sink) mutable {
        if (++runs == 2) limit.emplace(8);
        sink("new content\n");
    };

    try {
        replacement.write(produce);
        FAIL() << "the write succeeded";
    } catch (const FileError& error) {
        limit.reset();
        const fs::path kept = error.details().kept_backup;
        ASSERT_FALSE(kept.empty()) << error.what();
        EXPECT_NE(std::string(error.what()).find("File too large"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(kept.string()), std::string::npos) << error.what();
        EXPECT_EQ(readBytes(kept), "former content\n");
        EXPECT_NE(readBytes(file), "former content\n");
    }
}

// The former content goes back into the very file that was rewritten, through
// its descriptor, even when another has taken its name meanwhile.
TEST(SafeReplacement, AFileMovedDuringARewriteGetsItsFormerContentBack) {
    TempDir dir;
    const fs::path file = formerFile(dir, true);  // hard-linked: rewritten in place
    SafeReplacement replacement(file, std::nullopt);
    SafeReplacement::Producer produce = [runs = 0, &file, &dir](const SafeReplacement::Sink& sink) mutable {
        sink("new content\n");
        if (++runs < 2) return;
        fs::rename(file, dir / "moved.txt");
        fs::create_directory(file);
        throw std::runtime_error("interrupted");
    };

    EXPECT_THROW(replacement.write(produce), std::runtime_error);
    EXPECT_EQ(readBytes(dir / "moved.txt"), "former content\n");
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(listFolder(dir.path()), "moved.txt\nother.txt\ntarget.txt\n");
}

}  // namespace
