/*
 * Shows a long text in a scrolling view above a single button, in a dialog sized from its parent's
 * display. The view holds the text, and message() reads it back from there.
 */
#include "app/long_message_box.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "app/wrapped_text_view.h"

LongMessageBox::LongMessageBox(wxWindow* parent, const wxString& message, const wxString& caption)
    : wxDialog(parent, wxID_ANY, caption) {
    const wxRect area = wxDisplay(parent).GetClientArea();
    // Integer arithmetic: a 1920 by 1040 area gives 1152 by 624.
    SetClientSize(area.width * 3 / 5, area.height * 3 / 5);
    const int border = FromDIP(10);
    // Both borders and the scrollbar come off first: 1152 wide with borders of 10 and a scrollbar
    // of 15 leaves 1117 for text.
    const int text_width = GetClientSize().x - 2 * border - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    view_ = new WrappedTextView(this, message, text_width);
    ok_ = new wxButton(this, wxID_OK, L"確定");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view_, 1, wxEXPAND | wxALL, border);
    sizer->Add(ok_, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizer(sizer);
    Layout();
    // As in the system's box: Enter and Escape close it.
    ok_->SetDefault();
    ok_->SetFocus();
    SetEscapeId(wxID_OK);
}

const wxString& LongMessageBox::message() const {
    return view_->text();
}
