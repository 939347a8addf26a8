// What is left when the work on a file is cut off where no program can clean
// up: the process ended at a chosen moment (as a kill does), or a folder in
// which files can be made but not removed.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "test_files.h"
#include "wine_side.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD killed = 9;
const wchar_t* const moment_variable = L"REPLACE_TEST_KILL_AT";
const wchar_t* const file_variable = L"REPLACE_TEST_KILL_FILE";

std::wstring variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return value;
}

// Ends the process, as a kill does, when the write reaches the moment named.
// The writing stage's reports end with done == total: once after the dry
// run of a rewrite in place, once after each report's worth of bytes of its
// backup copy, and once after the backup is flushed.
class EndingProgress : public Progress {
public:
    EndingProgress(std::wstring moment, std::uint64_t file_size)
        : moment_(std::move(moment)), backup_flushed_(2 + file_size / bytes_between_reports) {}
    void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
        if (stage != Stage::writing) return;
        if (done == total) {
            ++ends_;
            if (moment_ == L"backup-complete" && ends_ == backup_flushed_) end();
        } else if (done > 0 && ((moment_ == L"writing-new-file" && ends_ == 0) ||
                                (moment_ == L"rewriting-in-place" && ends_ == backup_flushed_))) {
            end();
        }
    }

private:
    static void end() { TerminateProcess(GetCurrentProcess(), killed); }

    std::wstring moment_;
    std::uint64_t backup_flushed_;
    std::uint64_t ends_ = 0;
};

// The other side of runEnded: a turn over the file that ends the process.
TEST(WindowsInterrupted, EndedTurn) {
    const std::wstring moment = variable(moment_variable);
    if (moment.empty()) GTEST_SKIP() << "started by the other tests here, in a process of its own";
    const fs::path file = variable(file_variable);
    EndingProgress progress(moment, fs::file_size(file));
    replaceInFile(file, "x", "y", progress);
    ADD_FAILURE() << "the turn was not ended";
}

// Runs EndedTurn in a process of its own; its exit code.
DWORD runEnded(const std::wstring& moment, const fs::path& file) {
    std::wstring program(MAX_PATH, L'\0');
    program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
    std::wstring command = L"\"" + program + L"\" --gtest_filter=WindowsInterrupted.EndedTurn";
    SetEnvironmentVariableW(moment_variable, moment.c_str());
    SetEnvironmentVariableW(file_variable, file.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(moment_variable, nullptr);
    SetEnvironmentVariableW(file_variable, nullptr);
    if (!started) return GetLastError();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// The listing once the system has closed what the ended process held.
std::string listingAfterEnd(const fs::path& folder, const std::string& expected) {
    std::string listing = listFolder(folder);
    for (int attempt = 0; attempt < 40 && listing != expected; ++attempt) {
        Sleep(50);
        listing = listFolder(folder);
    }
    return listing;
}

// 24 MiB of lines, written in several pieces.
std::string manyLines() {
    std::string text;
    while (text.size() < 24 * 1024 * 1024) text += "a line with an x in it\n";
    return text;
}

fs::path nameStartingWith(const fs::path& folder, const std::string& start) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(start)) return entry.path();
    }
    return {};
}

TEST(WindowsInterrupted, EndedWhileTheNewFileIsWrittenTheFileStaysAndNothingIsLeft) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    const std::string former = manyLines();
    writeBytes(file, former);

    EXPECT_EQ(runEnded(L"writing-new-file", file), killed);

    EXPECT_EQ(listingAfterEnd(dir.path(), "a.txt\n"), "a.txt\n");
    EXPECT_TRUE(readBytes(file) == former);
}

// A rewrite in place (two hard links) ended before its backup has its name
// leaves nothing; ended while the file is rewritten, it leaves the whole
// former content under the backup's name, and the next turn over the file
// stops there and names it.
TEST(WindowsInterrupted, ARewriteInPlaceCutOffLeavesAWholeBackupThatTheNextTurnFinds) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    const std::string former = manyLines();
    writeBytes(file, former);
    fs::create_hard_link(file, dir / "other.txt");

    EXPECT_EQ(runEnded(L"backup-complete", file), killed);
    EXPECT_EQ(listingAfterEnd(dir.path(), "a.txt\nother.txt\n"), "a.txt\nother.txt\n");
    EXPECT_TRUE(readBytes(file) == former);

    EXPECT_EQ(runEnded(L"rewriting-in-place", file), killed);
    const fs::path backup = nameStartingWith(dir.path(), ".a.txt.backup-");
    ASSERT_FALSE(backup.empty()) << listFolder(dir.path());
    const std::string listing = backup.filename().string() + "\na.txt\nother.txt\n";
    EXPECT_EQ(listingAfterEnd(dir.path(), listing), listing);
    EXPECT_TRUE(readBytes(backup) == former);
    const std::string torn = readBytes(file);
    EXPECT_FALSE(torn == former);

    try {
        replaceInFile(file, "x", "y");
        ADD_FAILURE() << "the torn file was handled";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::interrupted_rewrite_found) << error.what();
        EXPECT_EQ(error.details().kept_backup.filename(), backup.filename());
    }
    EXPECT_TRUE(readBytes(file) == torn);
    EXPECT_TRUE(readBytes(backup) == former);
}

// Makes `folder` append-only on the Linux side, or takes that back; whether
// files in it can no longer be removed, or can again.
bool appendOnly(const fs::path& folder, bool on) {
    const std::string name = linuxName(folder);
    if (name.empty() || GetFileAttributesW(L"Z:\\usr\\bin\\chattr") == INVALID_FILE_ATTRIBUTES) return false;
    const fs::path probe = folder / "probe";
    const auto removable = [&] {
        writeBytes(probe, "");
        DeleteFileW(probe.c_str());  // says it removed the file also where it stays
        return GetFileAttributesW(probe.c_str()) == INVALID_FILE_ATTRIBUTES;
    };
    return runOnLinuxSide(std::wstring(on ? L"/usr/bin/chattr +a " : L"/usr/bin/chattr -a ") + fs::path(name).wstring(),
                          [&] { return removable() != on; });
}

// Files can be made in the folder but not removed (chattr +a under Wine,
// whose removal says it succeeded): the new file that stays is named, with
// its size and what it holds.
TEST(WindowsInterrupted, ANewFileThatCannotBeRemovedIsNamed) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    writeBytes(file, "one\n");
    struct Undo {
        fs::path folder;
        ~Undo() { appendOnly(folder, false); }
    } undo{dir.path()};
    if (!appendOnly(dir.path(), true)) GTEST_SKIP() << "only under Wine, with chattr on the Linux side";

    const std::optional<std::string> coding = getCoding(file);
    LineList content = getContent(file, coding);
    replaceInLines(content, "one", "ONE");
    try {
        writeFile(file, content, coding);
        ADD_FAILURE() << "written";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::cannot_write) << error.what();
        ASSERT_TRUE(error.details().left_behind) << error.what();
        const FileError::LeftBehind& left = *error.details().left_behind;
        EXPECT_TRUE(left.file.filename().string().starts_with(".a.txt.new-")) << error.what();
        EXPECT_EQ(left.size, 5u);
        EXPECT_EQ(left.holds, FileError::LeftBehind::Holding::new_content);
        EXPECT_EQ(listFolder(dir.path()), left.file.filename().string() + "\na.txt\nprobe\n");
    }
    EXPECT_EQ(readBytes(file), "one\n");
}

// The turn's refusal, or nothing when it went on.
std::optional<FileError::Kind> refusal(const fs::path& file) {
    try {
        replaceInFile(file, "x", "y");
    } catch (const FileError& error) {
        return error.kind();
    }
    return std::nullopt;
}

bool replacedWhole(const std::string& text) { return !text.empty() && text.find('x') == std::string::npos; }

// Names alike in their first 160 units, where a surrogate pair is cut (the
// Linux side under Wine takes no more than 255 bytes of UTF-8): a
// backup is named without half a character, belongs to its own file alone,
// and is found through another name and another letter case of it.
TEST(WindowsInterrupted, ABackupIsFoundByItsFileAloneThroughAnyOfItsNames) {
    TempDir dir;
    const std::wstring shared = std::wstring(159, L'a') + L"\U0001D11E";
    const fs::path first = dir.path() / (shared + L"\u7B2C\u4E00\u7248a.txt");
    const fs::path second = dir.path() / (shared + L"\u7B2C\u4E8C\u7248a.txt");
    const std::string former = manyLines();
    for (const fs::path& file : {first, second}) {
        writeBytes(file, former);
        fs::create_hard_link(file, file.wstring() + L".link");
    }

    EXPECT_EQ(runEnded(L"rewriting-in-place", first), killed);
    std::wstring backup_name;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().wstring().find(L".backup-") != std::wstring::npos) backup_name = entry.path().filename();
    }
    ASSERT_FALSE(backup_name.empty()) << listFolder(dir.path());
    for (std::size_t at = 0; at < backup_name.size(); ++at) {
        const bool high = IS_HIGH_SURROGATE(backup_name[at]);
        EXPECT_EQ(high, at + 1 < backup_name.size() && IS_LOW_SURROGATE(backup_name[at + 1])) << at;
    }
    std::wstring other_case = first.filename().wstring();
    other_case.replace(other_case.size() - 5, 5, L"A.TXT");
    for (const fs::path& name : {first, fs::path(first.wstring() + L".link"), dir.path() / other_case}) {
        EXPECT_EQ(refusal(name), FileError::Kind::interrupted_rewrite_found) << name;
    }
    EXPECT_EQ(refusal(second), std::nullopt);
    EXPECT_TRUE(replacedWhole(readBytes(second)));
    EXPECT_TRUE(readBytes(dir.path() / backup_name) == former);
}

// A second turn while the first rewrites the file in place is refused as
// under way, not cut off, and the first finishes with nothing left.
TEST(WindowsInterrupted, ARewriteUnderWayIsNotTakenForOneCutOff) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    const std::string former = manyLines();
    writeBytes(file, former);
    fs::create_hard_link(file, dir / "other.txt");

    // Asked once the backup is whole and named, in the midst of the write over the file.
    class SecondTurn : public Progress {
    public:
        explicit SecondTurn(fs::path other) : other_(std::move(other)) {}
        void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
            if (stage != Stage::writing || done == 0 || done >= total || seen_) return;
            const std::string listing = listFolder(other_.parent_path());
            if (listing.find(".a.txt.backup-") == std::string::npos) return;
            seen_ = refusal(other_);
        }
        std::optional<FileError::Kind> seen_;

    private:
        fs::path other_;
    } second_turn(dir / "other.txt");
    replaceInFile(file, "x", "y", second_turn);
    EXPECT_EQ(second_turn.seen_, FileError::Kind::rewrite_under_way);
    EXPECT_TRUE(replacedWhole(readBytes(file)));
    EXPECT_EQ(listingAfterEnd(dir.path(), "a.txt\nother.txt\n"), "a.txt\nother.txt\n");
}

}  // namespace
