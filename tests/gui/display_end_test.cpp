// The X server's end while a file is rewritten in place: GDK ends the program
// from inside the run's turn of the loop, unwinding nothing. The file is made
// whole first. The program runs in a child process of this test binary, on an
// X server of the test's own, which the test kills at the moment the file is
// half written.
#ifndef _WIN32

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// What the parent tells the child: the file, and the pipes of the moment.
constexpr const char* files_variable = "REPLACE_TEST_CHILD_FILES";
constexpr const char* torn_variable = "REPLACE_TEST_CHILD_TORN_FD";
constexpr const char* go_variable = "REPLACE_TEST_CHILD_GO_FD";

// An Xvfb of the test's own, gone with it.
class OwnXServer {
public:
    OwnXServer() {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(ready[0]);
            // Its notes on the display numbers it tries are no concern of the test's.
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, STDERR_FILENO);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The display's number, written once the server takes clients.
        char digit = 0;
        while (read(ready[0], &digit, 1) == 1 && digit != '\n') number_ += digit;
        close(ready[0]);
    }
    ~OwnXServer() { kill(); }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool started() const { return pid_ > 0 && !number_.empty(); }
    std::string display() const { return ":" + number_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string number_;
};

// Whether the file, given its new size before the new content goes over it,
// has the new content's start but not yet its end.
bool halfWritten(const fs::path& file, const std::string& after) {
    constexpr std::size_t edge = 64;
    std::ifstream in(file, std::ios::binary);
    std::string start(edge, '\0');
    std::string end(edge, '\0');
    if (!in.read(start.data(), edge) || !in.seekg(0, std::ios::end)) return false;
    if (static_cast<std::uintmax_t>(in.tellg()) != after.size()) return false;
    if (!in.seekg(-static_cast<std::streamoff>(edge), std::ios::end) || !in.read(end.data(), edge)) return false;
    return after.starts_with(start) && !after.ends_with(end);
}

// Kills the X server while a hard-linked large.txt is half rewritten: the file is wholly old or wholly new, both names alike, and
// nothing is left beside it.
TEST(DisplayEnd, TheXServerGoneMidRewriteLeavesTheFileWhole) {
    TempDir dir;
    const LargeText& text = largeText();
    const fs::path file = dir / "large.txt";
    writeOldFile(file, text.before);
    fs::create_hard_link(file, dir / "other-name.txt");

    OwnXServer server;
    ASSERT_TRUE(server.started()) << "Xvfb could not be started";
    int torn[2];
    int go[2];
    ASSERT_EQ(pipe(torn), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv(files_variable, file.c_str(), 1);
        setenv(torn_variable, std::to_string(torn[1]).c_str(), 1);
        setenv(go_variable, std::to_string(go[0]).c_str(), 1);
        execl("/proc/self/exe", "gui_tests", "--gtest_filter=ChildProcess.RunsTheProgramUntilItsDisplayEnds",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(torn[1]);
    close(go[0]);
    char byte = 0;
    const bool reached = read(torn[0], &byte, 1) == 1;
    server.kill();
    if (reached) {
        EXPECT_EQ(write(go[1], "g", 1), 1);
    }
    close(torn[0]);
    close(go[1]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(reached) << "the child never saw the file half written";
    // GDK's own end of a program whose display is gone.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "exit status " + std::to_string(WEXITSTATUS(status)));

    const std::string bytes = readBytes(file);
    EXPECT_TRUE(bytes == text.before || bytes == text.after) << "torn: " << bytes.size() << " bytes";
    EXPECT_TRUE(fs::equivalent(file, dir / "other-name.txt"));
    EXPECT_EQ(listFolder(dir.path()), "large.txt\nother-name.txt\n");
}

// Only as a child of the test above (gui_main hides it otherwise): the
// application object's own window, Send pressed, and, once the file is
// half written, the parent told and waited for, then a
// request to the display, which is gone by then. It must not return.
TEST(ChildProcess, RunsTheProgramUntilItsDisplayEnds) {
    const char* files = std::getenv(files_variable);
    const char* torn = std::getenv(torn_variable);
    const char* go = std::getenv(go_variable);
    ASSERT_TRUE(files && torn && go);
    const fs::path file = files;

    ReplaceFrame& frame = startOwnWindow(wxString::FromUTF8(files));

    DialogRecorder recorder;
    Ticker end_display(1ms, [&] {
        if (!halfWritten(file, largeText().after)) return true;
        char byte = 't';
        if (write(std::atoi(torn), &byte, 1) != 1 || read(std::atoi(go), &byte, 1) != 1) std::_Exit(4);
        using Display = void*();
        using Sync = void(void*);
        auto* display = reinterpret_cast<Display*>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
        auto* sync = reinterpret_cast<Sync*>(dlsym(RTLD_DEFAULT, "gdk_display_sync"));
        if (display && sync) sync(display());
        std::fprintf(stderr, "the display's end went unnoticed\n");
        std::_Exit(5);
    });
    pressSendAndRun(frame, "the run ended before the display did");
    ADD_FAILURE() << "the program went on after its display ended";
}

}  // namespace

#endif
