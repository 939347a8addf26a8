// The session's end (WM_ENDSESSION) while a file is rewritten in place: the
// system may end the process as soon as the message is handled, and the run
// it interrupted cannot unwind first. The file is made whole before the
// program ends. The program runs in a child process of this test binary,
// which sends itself the message at the moment the file is half written.
#ifdef _WIN32

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/large_text.h"
#include "support/program_child.h"

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* files_variable = L"REPLACE_TEST_CHILD_FILES";

// Whether `folder` holds a backup of large.txt under its final name, which it
// has only from before the file is first written over until its new content
// is in place.
bool backupNamed(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().wstring().starts_with(L".large.txt.backup-")) return true;
    }
    return false;
}

// The file's first byte; the old content's is a SUB.
char firstByte(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char byte = 0;
    in.get(byte);
    return byte;
}

TEST(SessionEnd, TheSessionsEndMidRewriteLeavesTheFileWhole) {
    TempDir dir;
    const LargeText& text = largeText();
    const fs::path file = dir / "large.txt";
    writeOldFile(file, text.before);
    fs::create_hard_link(file, dir / "other-name.txt");

    wchar_t program[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    std::wstring command =
        L"\"" + std::wstring(program) + L"\" --gtest_filter=ChildProcess.RunsTheProgramUntilTheSessionEnds";
    SetEnvironmentVariableW(files_variable, file.wstring().c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableW(files_variable, nullptr);
    ASSERT_TRUE(started);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(status, 1u) << "3: the run ended first; 5: the session's end went unnoticed";

    const std::string bytes = readBytes(file);
    EXPECT_TRUE(bytes == text.before) << "not the old content: " << bytes.size() << " bytes";
    EXPECT_TRUE(fs::equivalent(file, dir / "other-name.txt"));
    EXPECT_EQ(listFolder(dir.path()), "large.txt\nother-name.txt\n");
}

// Only as a child of the test above (gui_main hides it otherwise): the
// application object's own window, Send pressed, and, once the file is being
// written over, the session's end sent to the frame from the run's turn of
// the loop, as the system sends it. It must not return.
TEST(ChildProcess, RunsTheProgramUntilTheSessionEnds) {
    const char* files = std::getenv("REPLACE_TEST_CHILD_FILES");
    ASSERT_TRUE(files);
    const fs::path file = fs::path(wxString(files).ToStdWstring());

    ReplaceFrame& frame = startOwnWindow(file.wstring());

    DialogRecorder recorder;
    Ticker end_session(1ms, [&] {
        // Old until its first byte, a SUB, has been written over.
        if (!backupNamed(file.parent_path()) || firstByte(file) == '\x1A') return true;
        SendMessageW(frame.GetHWND(), WM_ENDSESSION, TRUE, 0);
        std::fprintf(stderr, "the session's end went unnoticed\n");
        std::_Exit(5);
    });
    pressSendAndRun(frame, "the run ended before the session did");
    ADD_FAILURE() << "the program went on after the session ended";
}

}  // namespace

#endif
