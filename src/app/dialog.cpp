#include <wx/msgdlg.h>

#include "replace_frame.h"

void ReplaceFrame::dialog(const wxString& message, wxWindow* this_text, const wxString& caption) {
    wxMessageDialog box(this, message, caption, wxOK);
    box.SetOKLabel(L"確定");
    box.CenterOnScreen();
    box.ShowModal();
    this_text->SetFocus();
}
