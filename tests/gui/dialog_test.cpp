/*
 * Checks the frame's dialog() call: one box with the given message and caption, then focus on the
 * control named by the caller. The first test reads what the recorder caught for several targets,
 * and the second turns on show_boxes to compare the text the system displayed.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

TEST(Dialog, ShowsOneOkBoxThenFocusesTheNamedControl) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    wxWindow* const targets[] = {controls.sourceCodeText(), controls.filenameText(), controls.sendButton(),
                                 controls.selectFileButton()};

    for (wxWindow* target : targets) {
        SCOPED_TRACE(target->GetClassInfo()->GetClassName());
        // The readme field is not among the targets, so each pass needs a real move of focus to
        // succeed.
        ASSERT_TRUE(shown.moveFocusTo(controls.readmeText()));
        // A new recorder for each target, so the count of one box covers this call alone.
        DialogRecorder recorder;
        shown.frame().dialog(L"訊息 \u001A 原樣", target, L"標題");

        ASSERT_EQ(recorder.boxes.size(), 1u);
        EXPECT_EQ(recorder.boxes[0].message, L"訊息 \u001A 原樣");
        EXPECT_EQ(recorder.boxes[0].caption, L"標題");
        EXPECT_EQ(recorder.boxes[0].style, wxOK);
        EXPECT_EQ(recorder.boxes[0].ok_label, L"確定");
        EXPECT_TRUE(shown.waitForFocus(target));
    }
}

// The box really shows: the system gets the text as plain text, not markup or
// mnemonics, and not as a format; once the box closes, the focus returns to
// the named control.
TEST(Dialog, NativeBoxShowsTheTextLiterally) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    ASSERT_TRUE(shown.moveFocusTo(controls.readmeText()));
    // Each part would change under one misreading: markup would drop the tags and turn &amp; into
    // &, while a format would consume %s and %d.
    const wxString message = L"a&b <b>粗</b> %s %d 100% &amp; _x";

    DialogRecorder recorder;
    recorder.show_boxes = true;
    shown.frame().dialog(message, controls.filenameText(), L"標題 <i>&</i>");

    ASSERT_EQ(recorder.boxes.size(), 1u);
    const RecordedBox& box = recorder.boxes[0];
    EXPECT_EQ(box.shown_text, message.utf8_string());
    EXPECT_FALSE(box.shown_secondary_text.has_value());
    EXPECT_EQ(box.caption, L"標題 <i>&</i>");
    EXPECT_TRUE(shown.waitForFocus(controls.filenameText()));
    // Skips only the last check, after the text and focus have been tested.
    if (box.shown_as_markup && native::isWine()) GTEST_SKIP() << wine_mnemonics;
    EXPECT_FALSE(box.shown_as_markup);
}

}  // namespace
