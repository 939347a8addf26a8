/*
 * Makes the frame's message boxes and shows them as two separate steps. A run can thus build its
 * report box while its progress is still up, and show it afterwards; dialog() does both at once.
 */
#include <wx/button.h>
#include <wx/display.h>
#include <wx/msgdlg.h>

#include "app/long_message_box.h"
#include "app/message_layout.h"
#include "replace_frame.h"

void ReplaceFrame::dialog(const wxString& message, wxWindow* this_text, const wxString& caption) {
    showDialog(*makeDialog(message, caption), this_text);
}

std::unique_ptr<wxDialog> ReplaceFrame::makeDialog(const wxString& message, const wxString& caption) {
    // Measured against the display this frame is on, so the same message may get either kind of
    // box.
    if (fitsMessageBox(message, wxDisplay(this).GetClientArea().height, GetCharHeight())) {
        auto box = std::make_unique<wxMessageDialog>(this, message, caption, wxOK);
        box->SetOKLabel(L"確定");
        return box;
    }
    return std::make_unique<LongMessageBox>(this, message, caption);
}

void ReplaceFrame::showDialog(wxDialog& box, wxWindow* this_text) {
    box.CenterOnScreen();
    showModal(box);
    // Only after showModal returns; `this_text` must not be null.
    this_text->SetFocus();
}

std::unique_ptr<wxDialog> ReplaceFrame::makeRunBox(const wxString& message, const wxString& caption) {
    return makeDialog(message, caption);
}

void ReplaceFrame::showRunBox(wxDialog& box) {
    showDialog(box, send_btn);
}
