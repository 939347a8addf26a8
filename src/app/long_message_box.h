#pragma once

#include <wx/dialog.h>

class wxButton;
class WrappedTextView;

// A message too long for the system's message box: the same caption and one
// "確定" button, with the text in a read-only view that scrolls and whose rows
// can be selected and copied. It takes three fifths of the display each way.
// The message is not copied: it must outlive the box.
class LongMessageBox : public wxDialog {
public:
    LongMessageBox(wxWindow* parent, const wxString& message, const wxString& caption);

    const wxString& message() const;
    WrappedTextView& textView() const { return *view_; }
    wxButton& okButton() const { return *ok_; }

private:
    WrappedTextView* view_ = nullptr;
    wxButton* ok_ = nullptr;
};
