// How the Windows build puts new content in a file's place: only in the file
// that was read, keeping what the file must keep, never leaving the name
// without content, and nothing beside the file whatever stops the work.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/native_file.h"
#include "test_files.h"
#include "wine_side.h"

namespace {

namespace fs = std::filesystem;

LineReplacement replaceIn(const fs::path& file, const std::string& search, const std::string& replacement,
                          Progress& progress = Progress::none()) {
    return replaceInFile(file, search, replacement, progress).found;
}

// The failure of a turn, or none.
std::optional<FileError> failureOf(const fs::path& file, const std::string& search, const std::string& replacement) {
    try {
        replaceIn(file, search, replacement);
    } catch (const FileError& error) {
        return error;
    }
    return std::nullopt;
}

std::wstring longForm(const fs::path& path) { return L"\\\\?\\" + path.wstring(); }

// Made through the \\?\ form, which leaves a trailing dot or space as it is.
void writeExactly(const std::wstring& name, const std::string& bytes) {
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// A name that the system turns into its neighbour's, beside that neighbour:
// whatever the system makes of it, the neighbour keeps its content, and the
// named file gets the new content or keeps its own with a failure.
TEST(WindowsReplacement, ANameTheSystemSpellsAsItsNeighbourReachesOnlyItsOwnFile) {
    for (const wchar_t* ending : {L".", L" "}) {
        SCOPED_TRACE(ending[0] == L'.' ? "trailing dot" : "trailing space");
        TempDir dir;
        const fs::path neighbour = dir / "x.txt";
        writeBytes(neighbour, "neighbour one\n");
        const std::wstring named = longForm(dir / "x.txt") + ending;
        writeExactly(named, "named one\n");

        const std::optional<FileError> failure = failureOf(named, "one", "ONE");

        EXPECT_EQ(readBytes(neighbour), "neighbour one\n");
        if (failure) {
            EXPECT_EQ(failure->kind(), FileError::Kind::cannot_write) << failure->what();
            EXPECT_NE(std::string(failure->what()).find("reaches another file"), std::string::npos) << failure->what();
            EXPECT_EQ(readBytes(named), "named one\n");
        } else {
            EXPECT_EQ(readBytes(named), "named ONE\r\n");
        }
        EXPECT_EQ(listFolder(dir.path()), "x.txt\n" + utf8Name(fs::path(L"x.txt") += ending) + "\n");
        // Removed through the same form: the library's removal of the folder would stop at it.
        DeleteFileW(named.c_str());
    }
}

// Two names that differ only in letter case, side by side where the folder
// tells them apart (a Linux folder under Wine): the named one is rewritten.
TEST(WindowsReplacement, LetterCaseTwinsEachKeepTheirOwnContent) {
    TempDir dir;
    writeBytes(dir / "Report.txt", "upper one\n");
    writeBytes(dir / "lower.txt", "lower one\n");
    // The system here makes no second name that differs in case only: it is made on the Linux side.
    const std::string folder = linuxName(dir.path());
    const auto twins = [&] { return listFolder(dir.path()) == "Report.txt\nreport.txt\n"; };
    if (folder.empty() || !runOnLinuxSide(L"/usr/bin/mv " + fs::path(folder + "/lower.txt").wstring() + L" " +
                                              fs::path(folder + "/report.txt").wstring(),
                                          twins)) {
        GTEST_SKIP() << "only under Wine, whose Linux folders tell names apart by case";
    }

    EXPECT_EQ(replaceIn(dir / "Report.txt", "one", "ONE").count, 1u);

    EXPECT_TRUE(twins()) << listFolder(dir.path());
    // Read through the Linux side's names, which tell the two apart.
    const auto bytesOf = [&](const char* name) {
        const HANDLE file = CreateFileW(longForm(dir.path() / name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_POSIX_SEMANTICS, nullptr);
        std::string bytes(64, '\0');
        DWORD got = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
        CloseHandle(file);
        bytes.resize(got);
        return bytes;
    };
    EXPECT_EQ(bytesOf("Report.txt"), "upper ONE\r\n");
    EXPECT_EQ(bytesOf("report.txt"), "lower one\n");
    // One at a time, as the library's removal of the folder takes either name for both.
    DeleteFileW(longForm(dir / "Report.txt").c_str());
}

FILE_BASIC_INFO basicInformation(const fs::path& file) {
    FILE_BASIC_INFO information{};
    const HANDLE handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    GetFileInformationByHandleEx(handle, FileBasicInfo, &information, sizeof information);
    CloseHandle(handle);
    return information;
}

// Whether this system keeps a creation time that a program sets (Wine keeps none).
bool keepsCreationTimes(const fs::path& folder) {
    const fs::path probe = folder / "creation-time-probe";
    writeBytes(probe, "");
    FILE_BASIC_INFO wanted = basicInformation(probe);
    wanted.CreationTime.QuadPart -= 10'000'000LL * 3600;
    const HANDLE handle = CreateFileW(probe.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetFileInformationByHandle(handle, FileBasicInfo, &wanted, sizeof wanted);
    CloseHandle(handle);
    const bool kept = basicInformation(probe).CreationTime.QuadPart == wanted.CreationTime.QuadPart;
    fs::remove(probe);
    return kept;
}

TEST(WindowsReplacement, AttributesAndCreationTimeAreKept) {
    const DWORD attribute_sets[] = {FILE_ATTRIBUTE_ARCHIVE,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE,
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED};
    TempDir dir;
    const bool creation_times = keepsCreationTimes(dir.path());
    for (const DWORD attributes : attribute_sets) {
        SCOPED_TRACE(attributes);
        const fs::path file = dir / "kept.txt";
        writeBytes(file, "one\n");
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), attributes));
        const FILE_BASIC_INFO before = basicInformation(file);
        Sleep(20);  // a new file would get another creation time

        EXPECT_EQ(replaceIn(file, "one", "ONE").count, 1u);

        const FILE_BASIC_INFO after = basicInformation(file);
        EXPECT_EQ(after.FileAttributes, before.FileAttributes);
        if (creation_times) {
            EXPECT_EQ(after.CreationTime.QuadPart, before.CreationTime.QuadPart);
        }
        EXPECT_EQ(readBytes(file), "ONE\r\n");
        EXPECT_EQ(listFolder(dir.path()), "kept.txt\n");
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove(file);
    }
    if (!creation_times) GTEST_SKIP() << "this system keeps no creation time a program sets: only the attributes were checked";
}

// The file as a viewer or an indexer maps it: its view kept, its handles
// closed, so that no sharing stands in anyone's way.
class MappedView {
public:
    explicit MappedView(const fs::path& file) {
        const NativeFile opened(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER size{};
        if (!opened || !GetFileSizeEx(opened.get(), &size)) return;
        const HANDLE mapping = CreateFileMappingW(opened.get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping) return;
        const NativeFile mapping_held(mapping);
        view_ = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        if (view_) size_ = static_cast<std::size_t>(size.QuadPart);
    }
    ~MappedView() {
        if (view_) UnmapViewOfFile(view_);
    }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    explicit operator bool() const { return view_ != nullptr; }
    std::string bytes() const { return std::string(static_cast<const char*>(view_), size_); }

private:
    void* view_ = nullptr;
    std::size_t size_ = 0;
};

// A file that another program has mapped gets the new content; the mapper
// still reads the former content, to its end.
TEST(WindowsReplacement, AFileAnotherProgramHasMappedIsReplacedWhileItsViewKeepsTheFormerContent) {
    TempDir dir;
    const fs::path file = dir / "m.txt";
    // More than a page, so that the view reaches past the first.
    std::string former;
    std::string expected;
    for (int line = 0; line < 300; ++line) {
        former += "the quick brown fox jumps over the lazy dog\n";
        expected += "the quick brown FOX jumps over the lazy dog\r\n";
    }
    writeBytes(file, former);
    std::optional<MappedView> view(std::in_place, file);
    ASSERT_TRUE(*view) << GetLastError();

    const std::optional<FileError> failure = failureOf(file, "fox", "FOX");

    ASSERT_FALSE(failure) << failure->what();
    EXPECT_TRUE(view->bytes() == former);
    EXPECT_TRUE(readBytes(file) == expected);
    // The former content goes with the last view of it.
    view.reset();
    EXPECT_EQ(listFolder(dir.path()), "m.txt\n");
}

}  // namespace
