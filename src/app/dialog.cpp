#include <wx/display.h>
#include <wx/msgdlg.h>

#include "app/long_message_box.h"
#include "app/message_layout.h"
#include "replace_frame.h"

void ReplaceFrame::dialog(const wxString& message, wxWindow* this_text, const wxString& caption) {
    if (fitsMessageBox(message, wxDisplay(this).GetClientArea().height, GetCharHeight())) {
        wxMessageDialog box(this, message, caption, wxOK);
        box.SetOKLabel(L"確定");
        box.CenterOnScreen();
        box.ShowModal();
    } else {
        LongMessageBox box(this, message, caption);
        box.CenterOnScreen();
        box.ShowModal();
    }
    this_text->SetFocus();
}
