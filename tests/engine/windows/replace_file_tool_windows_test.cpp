// replace-file on Windows: arguments outside the ANSI code page arrive whole,
// and what it prints is UTF-8 as on other systems.
#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "test_files.h"
#include "engine/windows/wide_text.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    DWORD exit_code = 0;
    std::string output;  // standard output and error together
};

// The build's top folder: tests/engine/engine_tests.exe -> the folder of replace-file.exe.
fs::path buildFolder() {
    std::wstring module(MAX_PATH, L'\0');
    module.resize(GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
    return fs::path(module).parent_path().parent_path().parent_path();
}

fs::path toolPath() { return buildFolder() / "replace-file.exe"; }

// Runs the tool with its standard output and error in `output`, a handle
// this process may hand down; `meanwhile` runs while the tool does.
DWORD runToolInto(const std::wstring& arguments, const fs::path& folder, HANDLE output,
                  const std::function<void()>& meanwhile = {}) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring command = L"\"" + toolPath().wstring() + L"\" " + arguments;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        throw std::runtime_error("cannot start " + toolPath().string());
    }
    if (meanwhile) meanwhile();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return exit_code;
}

// The tool's output as it came through a pipe, CRs and all.
ToolRun runToolThroughPipe(const std::wstring& arguments, const fs::path& folder) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    ToolRun run;
    try {
        run.exit_code = runToolInto(arguments, folder, write_end, [&] {
            // Only the tool's copy of the write end is left, so its end is the pipe's.
            CloseHandle(write_end);
            write_end = nullptr;
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
        });
    } catch (...) {
        if (write_end) CloseHandle(write_end);
        CloseHandle(read_end);
        throw;
    }
    CloseHandle(read_end);
    return run;
}

// The tool's output as it came to a file, CRs and all.
ToolRun runToolToFile(const std::wstring& arguments, const fs::path& folder, const fs::path& output) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + output.string());
    ToolRun run;
    try {
        run.exit_code = runToolInto(arguments, folder, file);
    } catch (...) {
        CloseHandle(file);
        throw;
    }
    CloseHandle(file);
    run.output = readBytes(output);
    return run;
}

// Through a pipe, without CRs.
ToolRun runTool(const std::wstring& arguments, const fs::path& folder) {
    ToolRun run = runToolThroughPipe(arguments, folder);
    std::erase(run.output, '\r');
    return run;
}

TEST(ReplaceFileToolWindows, ChineseNameAndTextsFromTheWideCommandLine) {
    TempDir dir;
    fs::create_directory(dir.path() / fs::path(u8"資料"));
    // 한 is in no code page that Chinese Windows uses for its ANSI page.
    const fs::path file = dir.path() / fs::path(u8"資料") / fs::path(u8"會議紀錄-한.txt");
    // 會議紀錄 / 今天開會，在會議室。 / 明天沒有會議。 in Big5, LF line ends.
    writeBytes(file, "\xB7\x7C\xC4\xB3\xAC\xF6\xBF\xFD\n\xA4\xB5\xA4\xD1\xB6\x7D\xB7\x7C\xA1\x41\xA6\x62\xB7\x7C\xC4\xB3"
                     "\xAB\xC7\xA1\x43\n\xA9\xFA\xA4\xD1\xA8\x53\xA6\xB3\xB7\x7C\xC4\xB3\xA1\x43\n");

    const ToolRun run = runTool(toWide("資料\\會議紀錄-한.txt 會議 討論"), dir.path());

    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_EQ(run.output, "encoding: BIG5\ncount: 3\nlines: 1 2 3\n");
    EXPECT_EQ(readBytes(file), "\xB0\x51\xBD\xD7\xAC\xF6\xBF\xFD\r\n\xA4\xB5\xA4\xD1\xB6\x7D\xB7\x7C\xA1\x41\xA6\x62\xB0\x51"
                               "\xBD\xD7\xAB\xC7\xA1\x43\r\n\xA9\xFA\xA4\xD1\xA8\x53\xA6\xB3\xB0\x51\xBD\xD7\xA1\x43\r\n");
}

// Big5 users' short files, which the detector alone misnames (this one
// ISO-8859-7, whose undefined bytes Big5 uses), read in the ANSI code page.
TEST(ReplaceFileToolWindows, ShortBig5FileReadInTheAnsiCodePage) {
    if (GetACP() != 950) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 950";
    TempDir dir;
    writeBytes(dir / "two.txt", "\xA4\xA4\xA4\xE5");  // 中文
    const ToolRun run = runTool(toWide("two.txt 中 大"), dir.path());
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_EQ(run.output, "encoding: BIG5\ncount: 1\nlines: 1\n");
    EXPECT_EQ(readBytes(dir / "two.txt"), "\xA4\x6A\xA4\xE5");  // 大文
}

TEST(ReplaceFileToolWindows, FailureNamesTheFileInUtf8) {
    TempDir dir;
    const ToolRun run = runTool(toWide("缺少的檔案-한.txt a b"), dir.path());
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_NE(run.output.find("缺少的檔案-한.txt: cannot open"), std::string::npos) << run.output;
}

TEST(ReplaceFileToolWindows, NameInTheLongForm) {
    TempDir dir;
    const fs::path file = dir / "a.txt";
    writeBytes(file, "one\n");
    const ToolRun run = runTool(L"\"\\\\?\\" + file.wstring() + L"\" one ONE", dir.path());
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_EQ(readBytes(file), "ONE\r\n");
    EXPECT_EQ(listFolder(dir.path()), "a.txt\n");
}

// A report of many pieces reaches a file and a pipe whole, byte for byte,
// with the CR LF line ends that the C library's text mode gave it.
TEST(ReplaceFileToolWindows, ALongReportComesWholeToAFileAndThroughAPipe) {
    TempDir dir;
    const fs::path file = dir / "many.txt";
    const int lines = 200'000;
    std::string before;
    std::string after;
    std::string expected = "encoding: ASCII\r\ncount: " + std::to_string(lines) + "\r\nlines: ";
    for (int line = 1; line <= lines; ++line) {
        before += "a fox\n";
        after += "a FOX\r\n";
        if (line > 1) expected += ' ';
        expected += std::to_string(line);
    }
    expected += "\r\n";

    const auto check = [&](const ToolRun& reported) {
        EXPECT_EQ(reported.exit_code, 0u);
        EXPECT_EQ(reported.output.size(), expected.size());
        EXPECT_TRUE(reported.output == expected) << "the report differs";
        EXPECT_EQ(readBytes(file), after);
    };
    writeBytes(file, before);
    check(runToolToFile(L"many.txt fox FOX", dir.path(), dir / "report.txt"));
    writeBytes(file, before);
    check(runToolThroughPipe(L"many.txt fox FOX", dir.path()));
}

// The console is the user's: it shows UTF-8 while the tool runs, and its own page afterwards.
TEST(ReplaceFileToolWindows, ConsoleGetsItsOutputCodePageBack) {
    const UINT own = GetConsoleOutputCP();
    if (own == 0) GTEST_SKIP() << "this test runs without a console";
    const UINT before = own == 437 ? 850 : 437;
    ASSERT_TRUE(SetConsoleOutputCP(before));
    TempDir dir;
    writeBytes(dir / "a.txt", "one\n");
    const ToolRun run = runTool(L"a.txt one ONE", dir.path());
    const UINT after = GetConsoleOutputCP();
    SetConsoleOutputCP(own);
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_EQ(after, before);
}

// Without longPathAware the system cuts names at MAX_PATH before the
// programs see them, in every call that takes no \\?\ form.
TEST(ReplaceFileToolWindows, BothProgramsDeclareLongNames) {
    for (const char* program : {"replace-file.exe", "replace-content.exe"}) {
        SCOPED_TRACE(program);
        const fs::path path = buildFolder() / program;
        const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << GetLastError();
        const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(found, nullptr);
        const char* const text = static_cast<const char*>(LockResource(LoadResource(module, found)));
        const std::string manifest(text, SizeofResource(module, found));
        EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>"),
                  std::string::npos) << manifest;
        FreeLibrary(module);
    }
}

}  // namespace
