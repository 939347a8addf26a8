// The program as a user meets it: the application object's own window, keys
// typed into its fields, a mouse click on "送出".
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/shown_frame.h"

namespace {

// gui_main.cpp starts the toolkit without running the application's OnInit, so this test calls it
// and takes the window the program opens itself.
TEST(EndToEnd, TypedInputAndAClickOnSendRewriteTheFileAndReportIt) {
    TempDir dir;
    writeOldFile(dir / "notes.txt", "keep\nold needle here\nneedle\n");
    const wxString path = toText(dir / "notes.txt");

    ASSERT_TRUE(wxTheApp->CallOnInit());
    auto* started = dynamic_cast<ReplaceFrame*>(wxTheApp->GetTopWindow());
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->GetTitle(), L"取代檔案中的內容");
    ShownFrame shown(started);
    ReplaceFrameInspector& controls = shown.controls();
    wxUIActionSimulator user;

    ASSERT_TRUE(shown.waitForFocus(controls.sourceCodeText())) << "the first field has the focus at start";
    // Select all, so that the typed text replaces what the field already holds instead of being
    // added to it.
    user.Char('a', wxMOD_CONTROL);
    user.Text("needle");
    // Simulated keys reach the field only as the event loop turns; Tab must wait until the whole
    // word is in.
    ASSERT_TRUE(runLoopUntil([&] { return controls.sourceCodeText()->GetValue() == L"needle"; }));
    user.Char(WXK_TAB);
    user.Text("pin");
    ASSERT_TRUE(runLoopUntil([&] { return controls.instCodeText()->GetValue() == L"pin"; }));
    // Two tabs, because another control stands between these two fields in the tab order.
    user.Char(WXK_TAB);
    user.Char(WXK_TAB);
    user.Text(path.utf8_str());
    ASSERT_TRUE(runLoopUntil([&] { return controls.filenameText()->GetValue() == path; }));
    // Tabbing onto the button scrolls it into view.
    user.Char(WXK_TAB);
    ASSERT_TRUE(shown.waitForFocus(controls.sendButton()));
    runLoopFor(100ms);

    // In place before the click, so that the report box is recorded.
    DialogRecorder recorder;
    const wxRect button = controls.sendButton()->GetScreenRect();
    // The simulator takes screen coordinates, hence the centre of the screen rectangle.
    user.MouseMove(button.GetPosition() + wxPoint(button.width / 2, button.height / 2));
    runLoopFor(50ms);
    user.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return !recorder.boxes.empty(); }));

    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].message,
              L"取代完成\uFF0C在 " + path + L" 將 needle 取代成 pin 共 2 個 分別出現在第 2 3 行");
    EXPECT_EQ(recorder.boxes[0].caption, L"執行完成對話");
    EXPECT_EQ(readBytes(dir / "notes.txt"), rewritten("keep\nold pin here\npin\n"));
    EXPECT_TRUE(shown.waitForFocus(controls.sendButton()));
}

}  // namespace
