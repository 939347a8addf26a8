// While a run works, the event loop turns: Send, the file chooser and every
// field must still do nothing, by any route, before and after the progress
// window shows.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "app/progress_window.h"
#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

bool progressWindowShown() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<ProgressWindow*>(window); progress && progress->IsShown()) return true;
    }
    return false;
}

// Every route to a second run or to a changed field: the accessible action of
// both buttons, an event posted at Send as any program can post one, and the
// fields' text set through their accessible objects.
void tryEveryRoute(ReplaceFrameInspector& controls) {
    native::activateAccessibly(*controls.sendButton());
    native::activateAccessibly(*controls.selectFileButton());
    wxCommandEvent click(wxEVT_BUTTON, controls.sendButton()->GetId());
    click.SetEventObject(controls.sendButton());
    controls.sendButton()->ProcessWindowEvent(click);
    native::setTextAccessibly(*controls.sourceCodeText(), "changed");
    native::setTextAccessibly(*controls.filenameText(), "changed");
}

TEST(RunHold, SendAndTheFieldsDoNothingWhileARunIsUnderWay) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    TempDir dir;
    // Each SUB doubled: a second run would double them again.
    const std::string line = "中文 text of a large file, with some more words in it: zzzzzzzz\n";
    std::string before;
    std::string after;
    for (int i = 0; i < 1'500'000; ++i) {
        if (i % 1000 == 0) {
            before += '\x1A';
            after += "\x1A\x1A";
        }
        before += line;
        after += line;
    }
    writeOldFile(dir / "large.txt", before);
    const wxString file = toText(dir / "large.txt");
    controls.filenameText()->SetValue(file);
    controls.instCodeText()->SetValue(wxString(wxUniChar(0x1A)) + wxUniChar(0x1A));
    // The loop turns at every piece; the progress window waits for the test.
    // wxMSW's turns before the window shows let no timer of the test through:
    // there the routes are tried under the window only.
#ifdef _WIN32
    constexpr bool ticks_before_window = false;
#else
    constexpr bool ticks_before_window = true;
#endif
    RunTiming& timing = controls.runTiming();
    timing.turn_every = 0ms;
    timing.window_after = ticks_before_window ? RunTiming::never : RunTiming::Duration(0);

    DialogRecorder recorder;
    bool tried_before_window = false;
    bool tried_under_window = false;
    bool editable_during_run = false;
    bool running = true;
    Ticker meddle(5ms, [&] {
        if (!running) return false;
        for (wxTextCtrl* field : {controls.sourceCodeText(), controls.instCodeText(), controls.filenameText()}) {
            if (field->IsEditable()) editable_during_run = true;
        }
        if (ticks_before_window && !tried_before_window) {
            EXPECT_FALSE(progressWindowShown());
            tryEveryRoute(controls);
            tried_before_window = true;
            timing.window_after = 0ms;  // at the run's next piece
            return true;
        }
        if (!progressWindowShown()) return true;
        tryEveryRoute(controls);
        tried_under_window = true;
        return false;
    });
    native::click(*controls.sendButton());
    running = false;
    runLoopFor(300ms);  // anything the routes left queued

    EXPECT_EQ(tried_before_window, ticks_before_window);
    EXPECT_TRUE(tried_under_window);
    EXPECT_FALSE(editable_during_run);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_TRUE(recorder.choosers.empty());
    EXPECT_TRUE(recorder.unexpected.empty());
    EXPECT_EQ(readBytes(dir / "large.txt"), rewritten(after));
    EXPECT_EQ(controls.sourceCodeText()->GetValue(), wxString(wxUniChar(0x1A)));
    EXPECT_EQ(controls.filenameText()->GetValue(), file);

    // Once the run has ended, the same routes reach the fields again.
    for (wxTextCtrl* field : {controls.sourceCodeText(), controls.instCodeText(), controls.filenameText()}) {
        EXPECT_TRUE(field->IsEditable());
    }
    if (native::setTextAccessibly(*controls.filenameText(), "changed")) {
        EXPECT_TRUE(runLoopUntil([&] { return controls.filenameText()->GetValue() == L"changed"; }));
    }
}

}  // namespace
