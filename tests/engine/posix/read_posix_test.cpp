// Reads that only POSIX systems have: FIFOs, devices, permission bits and locales.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "test_files.h"

namespace {

using Kind = FileError::Kind;

// Runs `check` where permission bits count: in a child without root's rights
// when the tests run as root.
bool passesUnprivileged(const std::function<bool()>& check) {
    // Without root's rights the check runs in this very process; the fork below is only for root,
    // whom permission bits do not stop.
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, the process may not change its
        // group. Status 2 marks a child that kept its rights, and the caller gets false for it as
        // for a failed check.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as a failed check too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sets LC_CTYPE for one test and puts the former one back.
class CharacterLocale {
public:
    // A null name only asks for the current locale. The answer is copied because the next
    // setlocale may overwrite the string it points to.
    explicit CharacterLocale(const char* name) : former_(std::setlocale(LC_CTYPE, nullptr)) {
        // A setlocale that fails changes nothing, so it does no harm that the destructor is not
        // run after this throw.
        if (!std::setlocale(LC_CTYPE, name)) throw std::runtime_error(std::string("no locale ") + name);
    }
    ~CharacterLocale() { std::setlocale(LC_CTYPE, former_.c_str()); }

private:
    std::string former_;
};

TEST(ReadFailures, WhatIsNoRegularReadableFileCannotBeOpened) {
    TempDir folder;
    std::filesystem::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);  // opening it must not wait for a writer
    const struct {
        const char* name;
        std::filesystem::path file;
        const char* cause;
    } cases[] = {
        {"missing file", folder / "missing.txt", "No such file or directory"},
        {"folder", folder / "folder", "Is a directory"},
        {"FIFO", folder / "fifo", "not a regular file"},
        {"character device", "/dev/zero", "not a regular file"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Detecting the encoding and reading in a named one must fail alike, so each case runs
        // twice.
        for (const bool detecting : {true, false}) {
            try {
                if (detecting) {
                    getCoding(test.file);
                } else {
                    getContent(test.file, "UTF-8");
                }
                ADD_FAILURE() << "no failure";
            } catch (const FileError& error) {
                EXPECT_EQ(error.kind(), Kind::cannot_open);
                EXPECT_EQ(error.details().cause, test.cause);
                EXPECT_NE(std::string(error.what()).find(test.file.string()), std::string::npos);
            }
        }
    }
}

TEST(ReadFailures, UnreadableFileCannotBeOpened) {
    TempDir folder;
    const std::filesystem::path file = folder / "secret.txt";
    writeBytes(file, "secret\n");
    // Only the file's own bits may refuse: the folder is open to everyone.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_exec);
    // Mode 0200: nobody has the read bit, while the folder's execute bits still let any user reach
    // the file by name.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write);
    // The lambda answers with a bool rather than an EXPECT because it may run in a forked child,
    // where a recorded failure would be lost; only the exit status comes back.
    const bool refused = passesUnprivileged([&] {
        try {
            getCoding(file);
        } catch (const FileError& error) {
            return error.kind() == Kind::cannot_open && error.details().cause == "Permission denied";
        }
        return false;
    });
    EXPECT_TRUE(refused);
}

TEST(ReadDefaults, AbsentEncodingNameReadsInTheLocaleEncoding) {
    TempDir folder;
    const std::filesystem::path file = folder / "text.txt";
    writeBytes(file, "許功\n");
    {
        const CharacterLocale utf8("C.UTF-8");
        EXPECT_EQ(getContent(file, std::nullopt).joined(), "許功\n");
    }
    {
        const CharacterLocale ascii("C");
        try {
            getContent(file, std::nullopt);
            FAIL() << "no failure";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), Kind::invalid_bytes);
            // This is glibc's name for the character set of the C locale, plain ASCII. The first
            // byte of 許, E8, is already outside it.
            EXPECT_EQ(error.details().encoding, "ANSI_X3.4-1968");
        }
    }
}

}  // namespace
