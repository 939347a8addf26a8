// A run holds whatever reaches the window while it works: a second Send, an
// edit, a close, the progress window's stop, a signal. Each leaves every file
// wholly old or wholly new, with nothing beside it.
#include <functional>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/failure_message.h"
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

// The run's first turn of the loop takes 600 ms, as on a slow machine, so
// that its progress window shows at the next however fast this one is.
class SlowStart {
public:
    SlowStart()
        : ticker_(1ms, [] {
              std::this_thread::sleep_for(600ms);
              return false;
          }) {}

private:
    Ticker ticker_;
};

// The stages in the order a file's turn goes through them.
int stageIndex(const wxString& stage_text) {
    static const wchar_t* const stages[] = {L"讀取檔案", L"偵測編碼", L"解碼文字", L"取代內容", L"寫回檔案"};
    for (int i = 0; i < 5; ++i) {
        if (stage_text.StartsWith(stages[i])) return i;
    }
    return -1;
}

// Calls `act` once, from the run's turns of the loop, when the progress
// window shows `stage` (a stage's name, or empty: at the first turn). On a
// fast machine a short stage may pass between two turns: the first turn
// past it serves then.
class ActAt {
public:
    ActAt(const wxString& stage, std::function<void(ProgressWindow*)> act)
        : ticker_(5ms, [this, stage, act = std::move(act)] {
              ProgressWindow* window = shownProgressWindow();
              if (!stage.empty() && (!window || stageIndex(window->stageText()) < stageIndex(stage))) return true;
              acted_ = true;
              act(window);
              return false;
          }) {}
    bool acted() const { return acted_; }

private:
    bool acted_ = false;
    Ticker ticker_;
};

enum class Content { old, rewritten, other };

Content contentOf(const std::filesystem::path& file) {
    const std::string bytes = readBytes(file);
    if (bytes == largeText().before) return Content::old;
    if (bytes == largeText().after) return Content::rewritten;
    return Content::other;
}

// The progress window's three ways of asking the run to stop, each in a stage.
struct StopCase {
    const char* how;
    const wchar_t* stage;
    std::function<void(ProgressWindow&)> ask;
};

class StopByTheUser : public testing::TestWithParam<StopCase> {};

// A stop asked in the progress window: the file at hand stays old (or, its
// new content in place already, is finished and reported), the files before it
// stay done and reported, the ones after it are left alone, and one box says so.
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
    std::optional<SlowStart> slow;
    recorder.on_box = [&](const RecordedBox&) { slow.emplace(); };  // for large.txt, after first.txt's report
    ActAt stop(GetParam().stage, [&](ProgressWindow* window) {
        if (window) GetParam().ask(*window);
    });
    native::click(*controls.sendButton());

    ASSERT_TRUE(stop.acted());
    EXPECT_EQ(readBytes(dir / "first.txt"), rewritten("a\n"));
    EXPECT_EQ(stateOf(dir / "last.txt"), last);
    std::vector<wxString> expected = {L"刪除完成\uFF0C在 " + toText(dir / "first.txt") + L" 刪掉了 " + sub +
                                      L" 共 1 個 分別出現在第 1 行"};
    const Content content = contentOf(dir / "large.txt");
    if (content == Content::old) {
        expected.push_back(L"已在處理檔案 " + large + L" 時停止執行。\n這個檔案維持原樣，清單中在它之後的檔案都沒有處理。");
    } else {
        // The stop came once the new content was in place: that file was finished.
        ASSERT_EQ(content, Content::rewritten);
        ASSERT_EQ(recorder.boxes.size(), 3u);
        expected.push_back(recorder.boxes[1].message);
        expected.push_back(stopMessage(toText(dir / "last.txt")));
    }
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
// its next piece, then the frame goes, with no box.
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
    std::optional<SlowStart> slow;
    std::optional<ActAt> close;
    // Set up once small.txt is reported, so that the close comes in large.txt's turn.
    recorder.on_box = [&](const RecordedBox&) {
        if (*GetParam().stage) slow.emplace();
        close.emplace(GetParam().stage, [&](ProgressWindow*) { native::requestClose(shown.frame()); });
    };
    native::click(*controls.sendButton());
    ASSERT_TRUE(close && close->acted());
    EXPECT_TRUE(runLoopUntil([&] { return shown.frameGone(); }));

    ASSERT_EQ(recorder.boxes.size(), 1u) << "only small.txt's report";
    EXPECT_EQ(readBytes(dir / "small.txt"), rewritten("a\n"));
    EXPECT_NE(contentOf(dir / "large.txt"), Content::other);
    EXPECT_EQ(listFolder(dir.path()), "large.txt\nsmall.txt\n");
}

INSTANTIATE_TEST_SUITE_P(RunStop, CloseDuringARun,
                         testing::Values(CloseCase{"beforeTheProgressWindow", L""},
                                         CloseCase{"whileWriting", L"寫回檔案"}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.when); });

}  // namespace
