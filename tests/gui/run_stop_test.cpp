// A run holds whatever reaches the window while it works: a second Send, an
// edit, a close, the progress window's stop, a signal. Each leaves every file
// wholly old or wholly new, with nothing beside it.
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/progress_window.h"
#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/large_text.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

const wxString sub = wxUniChar(0x1A);

ProgressWindow* shownProgressWindow() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<ProgressWindow*>(window); progress && progress->IsShown()) return progress;
    }
    return nullptr;
}

// The loop turns at every piece of the run; no progress window shows until
// the test sets its while.
RunTiming& turnAtEveryPiece(ReplaceFrameInspector& controls) {
    RunTiming& timing = controls.runTiming();
    timing = {.turn_every = 0ms, .window_after = RunTiming::never};
    return timing;
}

// The stages in the order a file's turn goes through them.
int stageIndex(const wxString& stage_text) {
    static const wchar_t* const stages[] = {L"讀取檔案", L"偵測編碼", L"解碼文字", L"取代內容", L"寫回檔案"};
    for (int i = 0; i < 5; ++i) {
        if (stage_text.StartsWith(stages[i])) return i;
    }
    return -1;
}

// Calls `act` once, from the run's turns of the loop, when the progress
// window shows `stage` (a stage's name, or empty: at the first turn). A short
// stage may pass between two turns: the first turn past it serves then, as
// long as the file is not yet written whole.
class ActAt {
public:
    ActAt(const wxString& stage, std::function<void(ProgressWindow*)> act)
        : ticker_(1ms, [this, stage, act = std::move(act)] {
              ProgressWindow* window = shownProgressWindow();
              if (!stage.empty() && (!window || !reached(*window, stage))) return true;
              acted_ = true;
              act(window);
              return false;
          }) {}
    bool acted() const { return acted_; }

private:
    static bool reached(const ProgressWindow& window, const wxString& stage) {
        const int at = stageIndex(window.stageText());
        return at >= stageIndex(stage) && !(at == stageIndex(L"寫回檔案") && window.percent() == 100);
    }

    bool acted_ = false;
    Ticker ticker_;
};

bool whollyOld(const std::filesystem::path& file) { return readBytes(file) == largeText().before; }

// The progress window's three ways of asking the run to stop, each in a stage.
struct StopCase {
    const char* how;
    const wchar_t* stage;
    std::function<void(ProgressWindow&)> ask;
};

class StopByTheUser : public testing::TestWithParam<StopCase> {};

// A stop asked in the progress window before the file at hand is written
// whole: that file stays old, the files before it stay done and reported, the
// ones after it are left alone, and one box says so.
TEST_P(StopByTheUser, LeavesTheFileAtHandWhollyOldAndSaysWhereTheRunStopped) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    TempDir dir;
    writeOldFile(dir / "first.txt", "a\x1A\n");
    writeOldFile(dir / "large.txt", largeText().before);
    writeOldFile(dir / "last.txt", "b\x1A\n");
    const FileState last = stateOf(dir / "last.txt");
    const wxString large = toText(dir / "large.txt");
    controls.filenameText()->SetValue(toText(dir / "first.txt") + L"," + large + L"," + toText(dir / "last.txt"));

    DialogRecorder recorder;
    // first.txt shows no window, so the stop comes at large.txt, which shows one at once.
    RunTiming& timing = turnAtEveryPiece(controls);
    recorder.on_box = [&](const RecordedBox&) { timing.window_after = 0ms; };
    ActAt stop(GetParam().stage, [&](ProgressWindow* window) {
        if (window) GetParam().ask(*window);
    });
    native::click(*controls.sendButton());

    ASSERT_TRUE(stop.acted());
    EXPECT_EQ(readBytes(dir / "first.txt"), rewritten("a\n"));
    EXPECT_EQ(stateOf(dir / "last.txt"), last);
    EXPECT_TRUE(whollyOld(dir / "large.txt"));
    const std::vector<wxString> expected = {
        L"刪除完成\uFF0C在 " + toText(dir / "first.txt") + L" 刪掉了 " + sub + L" 共 1 個 分別出現在第 1 行",
        L"已在處理檔案 " + large + L" 時停止執行。\n這個檔案維持原樣，清單中在它之後的檔案都沒有處理。"};
    ASSERT_EQ(recorder.boxes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(recorder.boxes[i].message, expected[i]);
    EXPECT_EQ(recorder.boxes.back().caption, L"錯誤訊息對話");
    EXPECT_EQ(listFolder(dir.path()), "first.txt\nlarge.txt\nlast.txt\n");

    // The window is the user's again.
    EXPECT_EQ(shownProgressWindow(), nullptr);
    EXPECT_TRUE(controls.sendButton()->IsEnabled());
    EXPECT_TRUE(controls.filenameText()->IsEditable());
    EXPECT_TRUE(shown.waitForFocus(controls.sendButton()));
}

INSTANTIATE_TEST_SUITE_P(
    RunStop, StopByTheUser,
    testing::Values(StopCase{"button", L"寫回檔案", [](ProgressWindow& window) { native::click(window.cancelButton()); }},
                    StopCase{"closeBox", L"解碼文字", [](ProgressWindow& window) { native::requestClose(window); }},
                    StopCase{"escape", L"解碼文字",
                             [](ProgressWindow& window) {
                                 window.Raise();
                                 window.cancelButton().SetFocus();
                                 wxUIActionSimulator().Char(WXK_ESCAPE);
                             }}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.how); });

// A close of the main window, whenever it comes, is a stop: the run ends at
// its next piece, then the frame goes, with no box. Here it comes before the
// file at hand is written whole, which stays old.
struct CloseCase {
    const char* when;
    const wchar_t* stage;  // empty: at the large file's first turn, before its progress window
};

class CloseDuringARun : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseDuringARun, StopsTheRunAndTheFrameGoesAfterIt) {
#ifdef _WIN32
    if (!*GetParam().stage) {
        GTEST_SKIP() << "wxMSW's turns of the loop before the progress window shows let no timer of the test "
                        "through, so the close cannot be sent at that moment from here";
    }
#endif
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    TempDir dir;
    writeOldFile(dir / "small.txt", "a\x1A\n");
    writeOldFile(dir / "large.txt", largeText().before);
    controls.filenameText()->SetValue(toText(dir / "small.txt") + L"," + toText(dir / "large.txt"));

    DialogRecorder recorder;
    RunTiming& timing = turnAtEveryPiece(controls);
    std::optional<ActAt> close;
    // Set up once small.txt is reported, so that the close comes in large.txt's turn.
    recorder.on_box = [&](const RecordedBox&) {
        if (*GetParam().stage) timing.window_after = 0ms;
        close.emplace(GetParam().stage, [&](ProgressWindow*) { native::requestClose(shown.frame()); });
    };
    native::click(*controls.sendButton());
    ASSERT_TRUE(close && close->acted());
    EXPECT_TRUE(runLoopUntil([&] { return shown.frameGone(); }));

    ASSERT_EQ(recorder.boxes.size(), 1u) << "only small.txt's report";
    EXPECT_EQ(readBytes(dir / "small.txt"), rewritten("a\n"));
    EXPECT_TRUE(whollyOld(dir / "large.txt"));
    EXPECT_EQ(listFolder(dir.path()), "large.txt\nsmall.txt\n");
}

INSTANTIATE_TEST_SUITE_P(RunStop, CloseDuringARun,
                         testing::Values(CloseCase{"beforeTheProgressWindow", L""},
                                         CloseCase{"whileWriting", L"寫回檔案"}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.when); });

// Shows each message box for real and, once it is on the screen, closes the
// frame as the window manager does, leaving the box for the program to end.
// A box that the close does not end is answered after a while, so that the
// run goes on and the test sees it.
class CloseAtShownBox : public wxModalDialogHook {
public:
    explicit CloseAtShownBox(wxTopLevelWindow& frame) : frame_(frame) { Register(); }
    ~CloseAtShownBox() override { Unregister(); }

    std::vector<wxString> boxes;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_CANCEL;
        boxes.push_back(box->GetMessage());
        watch_.emplace(20ms, [this, box, ticks = 0]() mutable {
            if (!native::shownBox(*box)) return true;
            if (ticks++ == 0) native::closeAsWindowManager(frame_);
            if (ticks < 250) return true;
            native::pressOk(*box);
            return false;
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { watch_.reset(); }

private:
    wxTopLevelWindow& frame_;
    std::optional<Ticker> watch_;
};

// A close of the frame while a file's report shows, which the toolkit would
// drop under a modal box: the box goes, the run stops before the next file,
// and the frame goes after it.
TEST(RunStop, ACloseWhileAReportShowsEndsTheBoxTheRunAndTheProgram) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    TempDir dir;
    writeOldFile(dir / "s.txt", "a\x1A\n");
    writeOldFile(dir / "big.txt", "b\x1A\n");
    const FileState big = stateOf(dir / "big.txt");
    controls.filenameText()->SetValue(toText(dir / "s.txt") + L"," + toText(dir / "big.txt"));

    CloseAtShownBox close(shown.frame());
    native::click(*controls.sendButton());
    EXPECT_TRUE(runLoopUntil([&] { return shown.frameGone(); }));

    ASSERT_EQ(close.boxes.size(), 1u) << "only s.txt's report";
    EXPECT_EQ(readBytes(dir / "s.txt"), rewritten("a\n"));
    EXPECT_EQ(stateOf(dir / "big.txt"), big);
    EXPECT_EQ(listFolder(dir.path()), "big.txt\ns.txt\n");
}

}  // namespace
