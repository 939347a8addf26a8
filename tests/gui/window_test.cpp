/*
 * Checks the main window as a user meets it: its look and layout, the order and contents of its
 * controls, keyboard focus, typing, button clicks and closing. Most tests build a ShownFrame,
 * reach the controls through its inspector and compare them with literal expectations. Input is
 * simulated, so its effects are awaited by running the event loop before they are checked.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

// The version macro must expand to a string literal, since it is joined to its neighbours by
// literal concatenation.
const wxString about_text = L"版本\uFF1A " REPLACE_VERSION L" 作者\uFF1A replace-content@example.org";

// Needs a frame with at least one child, as the first list node is used unchecked. Gives null if
// that child is not a scrolled window.
wxScrolledWindow* panelOf(ReplaceFrame& frame) {
    return dynamic_cast<wxScrolledWindow*>(frame.GetChildren().GetFirst()->GetData());
}

TEST(Window, FrameHasTitleFixedStyleOnePanelAndIsCentred) {
    ShownFrame shown;
    ReplaceFrame& frame = shown.frame();

    EXPECT_EQ(frame.GetTitle(), L"取代檔案中的內容");
    EXPECT_EQ(frame.GetWindowStyleFlag(), wxCAPTION | wxCLOSE_BOX);
    EXPECT_FALSE(native::isResizable(frame));
    EXPECT_EQ(frame.GetMenuBar(), nullptr);
    // A library built without them (the Windows one) has none to give.
#if wxUSE_TOOLBAR
    EXPECT_EQ(frame.GetToolBar(), nullptr);
#endif
#if wxUSE_STATUSBAR
    EXPECT_EQ(frame.GetStatusBar(), nullptr);
#endif

    ASSERT_EQ(frame.GetChildren().GetCount(), 1u);
    wxScrolledWindow* panel = panelOf(frame);
    ASSERT_NE(panel, nullptr);
    // Without a sizer, wxFrame itself stretches its only child over the client area, which the
    // size comparison below confirms.
    EXPECT_EQ(frame.GetSizer(), nullptr);
    EXPECT_EQ(panel->GetSizer(), shown.controls().mainSizer());
    EXPECT_TRUE(panel->GetAutoLayout());
    EXPECT_EQ(panel->GetSize(), frame.GetClientSize());

    // The toolkit's default size, centred on the screen (the title bar aside).
    // Until the window manager's frame is known the default is the outer size;
    // once it is, wxGTK keeps that size for the client area instead.
    const wxSize default_size = wxTopLevelWindow::GetDefaultSize();
    EXPECT_TRUE(frame.GetSize() == default_size || frame.GetClientSize() == default_size)
        << "outer " << frame.GetSize().x << "x" << frame.GetSize().y << ", client " << frame.GetClientSize().x
        << "x" << frame.GetClientSize().y;
    const wxRect screen = wxDisplay(&frame).GetClientArea();
    const wxRect outer = frame.GetScreenRect();
    // Centres are compared, not corners: a 400 wide frame at x 760 has its centre at 960, the
    // middle of a 1920 wide screen. Two pixels allow for halves rounded down; the 40 below leave
    // room for the title bar.
    EXPECT_NEAR(outer.x + outer.width / 2, screen.x + screen.width / 2, 2);
    EXPECT_NEAR(outer.y + outer.height / 2, screen.y + screen.height / 2, 40);
}

TEST(Window, TenControlsInOrderWithTheirTextsStylesAndSizerFlags) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    wxScrolledWindow* panel = panelOf(shown.frame());

    struct Expected {
        const char* member;
        wxClassInfo* kind;
        wxString text;  // label, or value of a field
        int sizer_flags;
    };
    // Row i describes the control at index i in three lists at once: the inspector's controls, the
    // panel's children and the sizer's items. A new control therefore needs its row at the same
    // place, and the counts of 10 below must follow.
    const Expected table[] = {
        {"source_code_label", wxCLASSINFO(wxStaticText), L"原始內容", wxEXPAND | wxALL},
        {"source_code_text", wxCLASSINFO(wxTextCtrl), wxString(wxUniChar(0x1A)), wxEXPAND | wxALL},
        {"inst_code_label", wxCLASSINFO(wxStaticText), L"取代內容", wxEXPAND | wxALL},
        {"inst_code_text", wxCLASSINFO(wxTextCtrl), L"", wxEXPAND | wxALL},
        {"select_file_btn", wxCLASSINFO(wxButton), L"選擇檔案", wxALL},
        {"filename_label", wxCLASSINFO(wxStaticText), L"輸入檔名", wxEXPAND | wxALL},
        {"filename_text", wxCLASSINFO(wxTextCtrl), L"", wxEXPAND | wxALL},
        {"send_btn", wxCLASSINFO(wxButton), L"送出", wxALL},
        {"readme_label", wxCLASSINFO(wxStaticText), L"關於", wxEXPAND | wxALL},
        {"readme_text", wxCLASSINFO(wxTextCtrl), about_text, wxEXPAND | wxALL},
    };

    const auto members = controls.controls();
    const wxWindowList& children = panel->GetChildren();
    // These counts are asserted, not just expected, because the loop below indexes both lists up
    // to 9.
    ASSERT_EQ(children.GetCount(), 10u);
    wxSizerItemList& items = controls.mainSizer()->GetChildren();
    ASSERT_EQ(items.GetCount(), 10u);
    EXPECT_EQ(controls.mainSizer()->GetOrientation(), wxVERTICAL);

    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(table[i].member);
        wxWindow* control = members[i];
        EXPECT_EQ(children.Item(i)->GetData(), control) << "creation order";
        EXPECT_TRUE(control->IsKindOf(table[i].kind));
        if (auto* field = dynamic_cast<wxTextCtrl*>(control)) {
            EXPECT_EQ(field->GetValue(), table[i].text);
            // Index 9 is readme_text, the one field that is multi-line and read-only.
            EXPECT_EQ(field->IsMultiLine(), i == 9);
            EXPECT_EQ(field->IsEditable(), i != 9);
        } else {
            EXPECT_EQ(control->GetLabel(), table[i].text);
        }
        const wxSizerItem* item = items.Item(i)->GetData();
        EXPECT_EQ(item->GetWindow(), control) << "sizer order";
        // Equal proportions make the rows share the panel's height evenly, labels and buttons
        // included.
        EXPECT_EQ(item->GetProportion(), 1);
        EXPECT_EQ(item->GetFlag(), table[i].sizer_flags);
        EXPECT_EQ(item->GetBorder(), 0);
        EXPECT_EQ(control->GetFont().GetFaceName(), panel->GetFont().GetFaceName()) << "takes the panel's font";
    }

    // The mask leaves out other style bits, which the toolkit may add.
    EXPECT_EQ(controls.readmeText()->GetWindowStyleFlag() & (wxTE_READONLY | wxTE_MULTILINE),
              wxTE_READONLY | wxTE_MULTILINE);
    EXPECT_EQ(controls.defaultCode(), wxString(wxUniChar(0x1A)));
    EXPECT_EQ(controls.sourceCodeText()->GetValue().length(), 1u) << "a real value, not a hint";
    EXPECT_TRUE(controls.filenamePaths().empty());
    EXPECT_EQ(about_text.find(L'\n'), wxString::npos);
}

TEST(Window, PanelFontIsAskedForByTheNameWithANoBreakSpace) {
    ShownFrame shown;
    const wxFont font = panelOf(shown.frame())->GetFont();
    const wxString face = font.GetFaceName();
    // "Courier" takes indexes 0 to 6, the no-break space index 7 and "New" 8 to 10, which makes
    // 11. The length is asserted first so that face[7] exists.
    ASSERT_EQ(face.length(), 11u);
    EXPECT_EQ(face, wxString(L"Courier\u00A0New"));
    EXPECT_EQ(face[7], wxUniChar(0xA0));
    EXPECT_NE(face, wxString(L"Courier New"));
    EXPECT_EQ(font.GetPointSize(), 16);
    EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_FALSE(font.GetUnderlined());
}

TEST(Window, KeyboardFocusMovesDownTheColumnAndTheAboutFieldRefusesTyping) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    wxUIActionSimulator keyboard;

    ASSERT_TRUE(shown.moveFocusTo(controls.sourceCodeText()));
    const wxWindow* order[] = {controls.instCodeText(), controls.selectFileButton(), controls.filenameText(),
                               controls.sendButton(), controls.readmeText()};
    for (const wxWindow* next : order) {
        keyboard.Char(WXK_TAB);
        // The next Tab must wait until this one has moved the focus, or it could start from the
        // wrong control.
        EXPECT_TRUE(runLoopUntil([&] { return shown.lastFocused() == next; })) << next->GetName();
    }

    ASSERT_TRUE(shown.waitForFocus(controls.readmeText()));
    keyboard.Text("typed");
    keyboard.Char(WXK_BACK);
    // Refused typing changes nothing that could be waited for, so the loop runs for a fixed time
    // to let the keys arrive before the value is compared.
    runLoopFor(300ms);
    EXPECT_EQ(controls.readmeText()->GetValue(), about_text);
}

TEST(Window, TextTypedIntoTheSearchFieldJoinsTheDefaultCharacter) {
    ShownFrame shown;
    wxTextCtrl* search = shown.controls().sourceCodeText();
    ASSERT_TRUE(shown.moveFocusTo(search));
    // A field may select its text when it gains the focus, and typing would then replace the
    // default character. Moving the caret to the end drops the selection, so 1 + 2 characters make
    // the 3 awaited below.
    search->SetInsertionPointEnd();
    wxUIActionSimulator().Text("ab");
    EXPECT_TRUE(runLoopUntil([&] { return search->GetValue().length() == 3; }));
    EXPECT_EQ(search->GetValue(), wxString(wxUniChar(0x1A)) + L"ab");
}

TEST(Window, EachButtonReachesItsOwnHandler) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    DialogRecorder recorder;

    native::click(*controls.selectFileButton());
    ASSERT_EQ(recorder.choosers.size(), 1u);
    EXPECT_TRUE(recorder.boxes.empty());

    // No file has been chosen, so sending leads to a message box. The chooser count, still 1
    // afterwards, shows that this button did not open a second chooser.
    native::click(*controls.sendButton());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].message, L"尚未選擇檔案");
    EXPECT_EQ(recorder.choosers.size(), 1u);
}

}  // namespace

namespace {

// The frame is made directly, not through ShownFrame, because closing it is what is tested:
// Close() leads to its destruction, so nothing here deletes it.
TEST(Window, ClosingTakesTheWindowAwayAtOnceWithoutAQuestion) {
    auto* frame = new ReplaceFrame(nullptr, L"取代檔案中的內容");
    frame->Show();
    ASSERT_TRUE(runLoopUntil([&] { return frame->IsActive(); }));
    // Text that was not sent is put in first, as that is when a program might ask before closing.
    ReplaceFrameInspector(*frame).filenameText()->SetValue(L"typed, not sent");

    DialogRecorder recorder;
    EXPECT_TRUE(frame->Close());
    // Close() returning true says that the close was not vetoed; the frame itself goes later, in
    // the event loop, and leaves the list of top-level windows then.
    EXPECT_TRUE(runLoopUntil([] { return wxTopLevelWindows.IsEmpty(); }));
    EXPECT_TRUE(recorder.boxes.empty());
}

}  // namespace
