// SIGTERM, SIGHUP and SIGINT stop a run as a close does, and then the program
// ends as by the signal. Each case runs the program's own application object
// in a child process of this test binary, which raises the signal at itself.
#ifndef _WIN32

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "app/progress_window.h"
#include "app/stop_signal.h"
#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/large_text.h"
#include "support/native_widgets.h"
#include "support/program_child.h"

namespace {

// What the parent tells the child: the file list and when to raise which signal.
constexpr const char* files_variable = "REPLACE_TEST_CHILD_FILES";
constexpr const char* moment_variable = "REPLACE_TEST_CHILD_MOMENT";
constexpr const char* signal_variable = "REPLACE_TEST_CHILD_SIGNAL";

// Runs this binary's ChildProcess.RunsTheProgramUntilASignal with `environment`
// added; gives its wait status.
int runChild(const std::vector<std::pair<std::string, std::string>>& environment) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A child that hangs goes with this test when its time is up.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        execl("/proc/self/exe", "gui_tests", "--gtest_filter=ChildProcess.RunsTheProgramUntilASignal",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

ProgressWindow* shownProgressWindow() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<ProgressWindow*>(window); progress && progress->IsShown()) return progress;
    }
    return nullptr;
}

// Shows each message box and raises the signal once it is on the screen;
// leaves the box for the program to end.
class RaiseAtShownBox : public wxModalDialogHook {
public:
    explicit RaiseAtShownBox(int signal) : signal_(signal) { Register(); }

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_CANCEL;
        watch_.emplace(20ms, [this, box] {
            if (!native::shownBox(*box)) return true;
            kill(getpid(), signal_);
            return false;
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    int signal_;
    std::optional<Ticker> watch_;
};

struct SignalCase {
    const char* name;
    int signal;
    bool hard_linked;  // rewritten in place, as a file with two names is
};

class SignalMidWrite : public testing::TestWithParam<SignalCase> {};

// The signal comes while the new content is being written: the file is wholly
// old, both of its names alike, nothing beside it; the program ended as by the
// signal.
TEST_P(SignalMidWrite, StopsTheRunThenEndsTheProgramAsTheSignalWould) {
    const SignalCase& param = GetParam();
    TempDir dir;
    const LargeText& text = largeText();
    writeOldFile(dir / "large.txt", text.before);
    if (param.hard_linked) std::filesystem::create_hard_link(dir / "large.txt", dir / "other-name.txt");

    const int status = runChild({{files_variable, (dir / "large.txt").string()},
                                 {moment_variable, "寫回檔案"},
                                 {signal_variable, std::to_string(param.signal)}});
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), param.signal);

    const std::string bytes = readBytes(dir / "large.txt");
    EXPECT_TRUE(bytes == text.before) << "not the old content: " << bytes.size() << " bytes";
    if (param.hard_linked) {
        EXPECT_TRUE(std::filesystem::equivalent(dir / "large.txt", dir / "other-name.txt"));
        EXPECT_EQ(listFolder(dir.path()), "large.txt\nother-name.txt\n");
    } else {
        EXPECT_EQ(listFolder(dir.path()), "large.txt\n");
    }
}

INSTANTIATE_TEST_SUITE_P(RunStop, SignalMidWrite,
                         testing::Values(SignalCase{"termRenamed", SIGTERM, false},
                                         SignalCase{"hupRewrittenInPlace", SIGHUP, true},
                                         SignalCase{"intRewrittenInPlace", SIGINT, true}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A signal while a run waits at a report box: the box goes, the run ends, and
// so does the program; the reported file stays done.
TEST(RunStop, ASignalWhileAReportShowsEndsTheBoxAndTheProgram) {
    TempDir dir;
    writeOldFile(dir / "small.txt", "a\x1A\n");
    const int status = runChild({{files_variable, (dir / "small.txt").string()},
                                 {moment_variable, "report"},
                                 {signal_variable, std::to_string(SIGTERM)}});
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(readBytes(dir / "small.txt"), rewritten("a\n"));
    EXPECT_EQ(listFolder(dir.path()), "small.txt\n");
}

// Only as a child of the tests above (gui_main hides it otherwise): the
// application object's own window and event loop, with Send pressed and the
// signal raised at the moment asked for: at a report's box, or while the
// progress window shows a stage unfinished. It must not return.
TEST(ChildProcess, RunsTheProgramUntilASignal) {
    const char* files = std::getenv(files_variable);
    const char* moment = std::getenv(moment_variable);
    const char* signal = std::getenv(signal_variable);
    ASSERT_TRUE(files && moment && signal);
    const int raised = std::atoi(signal);

    ReplaceFrame& frame = startOwnWindow(wxString::FromUTF8(files));

    std::optional<DialogRecorder> recorder;
    std::optional<RaiseAtShownBox> raise_at_box;
    std::optional<Ticker> raise_signal;
    if (wxString::FromUTF8(moment) == L"report") {
        raise_at_box.emplace(raised);
    } else {
        recorder.emplace();
        raise_signal.emplace(5ms, [&] {
            ProgressWindow* window = shownProgressWindow();
            if (!window || !window->stageText().StartsWith(wxString::FromUTF8(moment)) || window->percent() == 100) {
                return true;
            }
            kill(getpid(), raised);
            return false;
        });
    }
    pressSendAndRun(frame, "the run ended before the moment for the signal came",
                    [] { return caughtStopSignal() != 0; });
    ADD_FAILURE() << "the program went on after the signal";
}

}  // namespace

#endif
