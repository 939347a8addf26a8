// A run that works for long: a progress window while the event loop keeps turning.
#include <set>

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "app/progress_window.h"
#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

// What a timer of the test sees while a run works.
struct Watched {
    std::size_t turns = 0;
    bool window_up = false;
    bool frame_disabled_under_it = true;  // its content, that is
    std::set<wxString> stages;
    std::set<wxString> file_texts;
};

// The run turns the loop at every piece and shows its progress window after `window_after`.
Watched watchWhileRunning(ShownFrame& shown, RunTiming::Duration window_after) {
    Watched seen;
    bool running = true;
    shown.controls().runTiming() = {.turn_every = 0ms, .window_after = window_after};
    Ticker ticker(10ms, [&] {
        if (!running) return false;
        ++seen.turns;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* progress = dynamic_cast<ProgressWindow*>(window);
            if (!progress || !progress->IsShown()) continue;
            seen.window_up = true;
            // The frame itself stays enabled, so that its close box still reaches it.
            if (shown.controls().sendButton()->IsEnabled() || !shown.frame().IsEnabled()) {
                seen.frame_disabled_under_it = false;
            }
            seen.stages.insert(progress->stageText().BeforeFirst(L' '));
            seen.file_texts.insert(progress->fileText());
        }
        return true;
    });
    DialogRecorder recorder;
    native::click(*shown.controls().sendButton());
    running = false;
    EXPECT_EQ(recorder.boxes.size(), 1u);
    return seen;
}

bool progressWindowLeft() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* progress = dynamic_cast<ProgressWindow*>(window); progress && progress->IsShown()) return true;
    }
    return false;
}

// A large file: the event loop turns while it works, a progress window over
// the disabled frame names the file and the stage, and all of it goes before
// the report. Before its timing's while has passed, a turn shows no window,
// however large its file.
TEST(RunProgress, ALargeFileShowsItsProgressWhileTheEventLoopTurns) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    TempDir dir;
    const std::string line = "中文 text of a large file, with some more words in it: " + std::string(8, 'z');
    std::string before;
    std::string after;
    for (int i = 0; i < 1'500'000; ++i) {
        before += line;
        after += line;
        if (i % 1000 == 0) before += '\x1A';
        before += '\n';
        after += '\n';
    }
    writeOldFile(dir / "large.txt", before);
    const wxString file = toText(dir / "large.txt");
    controls.filenameText()->SetValue(file);

    const Watched unseen = watchWhileRunning(shown, RunTiming::never);
    EXPECT_FALSE(unseen.window_up);
    EXPECT_EQ(readBytes(dir / "large.txt"), rewritten(after));

    writeOldFile(dir / "large.txt", before);
    const Watched large = watchWhileRunning(shown, 0ms);
    EXPECT_GT(large.turns, 2u);
    EXPECT_TRUE(large.window_up);
    EXPECT_TRUE(large.frame_disabled_under_it);
    EXPECT_EQ(large.file_texts, std::set<wxString>{L"正在處理 " + file});
    EXPECT_FALSE(large.stages.empty());
    for (const wxString& stage : large.stages) {
        EXPECT_TRUE(std::set<wxString>({L"讀取檔案", L"偵測編碼", L"解碼文字", L"取代內容", L"寫回檔案"}).count(stage))
            << stage.utf8_string();
    }
    EXPECT_FALSE(progressWindowLeft());
    EXPECT_TRUE(shown.controls().sendButton()->IsEnabled());
    EXPECT_EQ(readBytes(dir / "large.txt"), rewritten(after));
    EXPECT_TRUE(shown.waitForFocus(controls.sendButton()));
}

}  // namespace
