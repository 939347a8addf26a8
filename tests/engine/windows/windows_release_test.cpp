#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_turn.h"
#include "engine/line_list.h"
#include "engine/native_file.h"
#include "engine/progress.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Counts the reports after the last line, noting each time whether the file
// already holds its new content.
class FinalStageProgress : public Progress {
public:
    explicit FinalStageProgress(fs::path file) : file_(std::move(file)) {}
    void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
        if (stage != Stage::writing || done != total) return;
        ++reports;
        if (readBytes(file_) == "new\r\n") ++with_new_content;
    }
    int reports = 0;
    int with_new_content = 0;

private:
    fs::path file_;
};

// Whether this system renames a file over one that a handle holds (Windows
// 10 on NTFS). Elsewhere (Wine) none may hold it, and the system frees the
// former content itself at the rename.
bool renamesOverHeldFiles(const fs::path& folder) {
    writeBytes(folder / "held", "former");
    writeBytes(folder / "new", "new");
    bool renamed = false;
    {
        const NativeFile held(CreateFileW((folder / "held").c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
        const NativeFile replacement(
            CreateFileW((folder / "new").c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        const std::wstring target = L"\\\\?\\" + (folder / "held").wstring();
        std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
        auto* const information = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        information->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
        information->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
        std::copy(target.begin(), target.end(), information->FileName);
        renamed = SetFileInformationByHandle(replacement.get(), static_cast<FILE_INFO_BY_HANDLE_CLASS>(22),  // FileRenameInfoEx
                                             information, static_cast<DWORD>(buffer.size()));
    }
    fs::remove(folder / "held");
    fs::remove(folder / "new");
    return renamed;
}

// 48 MiB of former content is cut in steps of 16 MiB once the new file is in
// place and the former has no name, with a report between them; nothing of
// it is left beside the file.
TEST(WindowsRelease, FormerContentIsFreedInStepsOnceTheNewIsInPlace) {
    TempDir dir;
    if (!renamesOverHeldFiles(dir.path())) {
        GTEST_SKIP() << "this system renames over no file a handle holds: it frees the former content at the rename";
    }
    const fs::path file = dir / "a.txt";
    writeBytes(file, std::string(48 * 1024 * 1024, 'x'));
    const std::string listing = listFolder(dir.path());
    FinalStageProgress progress(file);

    writeFile(file, linesOf("new\n"), "UTF-8", progress);

    EXPECT_EQ(readBytes(file), "new\r\n");
    EXPECT_GE(progress.with_new_content, 2);
    EXPECT_EQ(listFolder(dir.path()), listing);
}

// A program that still reads the former file keeps all of it.
TEST(WindowsRelease, FormerContentHeldOpenElsewhereStaysWhole) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    const std::string former(48 * 1024 * 1024, 'x');
    writeBytes(file, former);
    const NativeFile reader(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);

    writeFile(file, linesOf("new\n"), "UTF-8");

    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(reader.get(), &size));
    EXPECT_EQ(size.QuadPart, static_cast<LONGLONG>(former.size()));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(former.size() - 1);
    char last = 0;
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(reader.get(), &last, 1, &got, &at));
    EXPECT_EQ(last, 'x');
    EXPECT_EQ(readBytes(file), "new\r\n");
}

// A file's text of 100 MiB gives its memory back in steps of 32 MiB, with a
// call between them, and the list is empty afterwards.
TEST(WindowsRelease, TextIsGivenBackInSteps) {
    std::string text;
    while (text.size() < 100 * 1024 * 1024) text += "one line of the text\n";
    LineList lines{std::string_view(text)};
    ASSERT_GT(lines.size(), 1'000'000u);
    int steps = 0;

    lines.releaseInSteps([&] { ++steps; });

    EXPECT_GE(steps, 3);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(lines.joined().empty());
}

}  // namespace
