#include <initializer_list>

#include <wx/button.h>
#include <wx/font.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/file_drop.h"
#include "replace_frame.h"

namespace {

const wchar_t* const about_text = L"版本\uFF1A " REPLACE_VERSION L" 作者\uFF1A replace-content@example.org";

}  // namespace

ReplaceFrame::ReplaceFrame(wxWindow* parent, const wxString& title)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX),
      stop_signal_timer(this) {
    InitUI();
    Center();
    Bind(wxEVT_SIZE, &ReplaceFrame::onSize, this);
    Bind(wxEVT_CLOSE_WINDOW, &ReplaceFrame::onClose, this);
    // A signal caught between runs, or while one waits at a box, is seen here.
    Bind(wxEVT_TIMER, &ReplaceFrame::onStopSignalTimer, this, stop_signal_timer.GetId());
    stop_signal_timer.Start(100);
}

void ReplaceFrame::InitUI() {
    default_code = wxUniChar(0x1A);
    filename_paths.clear();

    auto* panel = new wxScrolledWindow(this, wxID_ANY);
    // U+00A0 between the words, not a blank: the face is asked for by exactly this name.
    panel->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                          L"Courier\u00A0New"));

    main_sizer = new wxBoxSizer(wxVERTICAL);

    source_code_label = new wxStaticText(panel, wxID_ANY, L"原始內容");
    source_code_text = new wxTextCtrl(panel, wxID_ANY);
    inst_code_label = new wxStaticText(panel, wxID_ANY, L"取代內容");
    inst_code_text = new wxTextCtrl(panel, wxID_ANY);
    select_file_btn = new wxButton(panel, wxID_ANY, L"選擇檔案");
    filename_label = new wxStaticText(panel, wxID_ANY, L"輸入檔名");
    filename_text = new wxTextCtrl(panel, wxID_ANY);
    send_btn = new wxButton(panel, wxID_ANY, L"送出");
    readme_label = new wxStaticText(panel, wxID_ANY, L"關於");
    readme_text = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_READONLY | wxTE_MULTILINE);

    source_code_text->SetValue(default_code);
    readme_text->SetValue(about_text);

    Bind(wxEVT_BUTTON, &ReplaceFrame::onSelectFileBtnClick, this, select_file_btn->GetId());
    Bind(wxEVT_BUTTON, &ReplaceFrame::onSendBtnClick, this, send_btn->GetId());

    main_sizer->Add(source_code_label, 1, wxEXPAND | wxALL);
    main_sizer->Add(source_code_text, 1, wxEXPAND | wxALL);
    main_sizer->Add(inst_code_label, 1, wxEXPAND | wxALL);
    main_sizer->Add(inst_code_text, 1, wxEXPAND | wxALL);
    main_sizer->Add(select_file_btn, 1, wxALL);
    main_sizer->Add(filename_label, 1, wxEXPAND | wxALL);
    main_sizer->Add(filename_text, 1, wxEXPAND | wxALL);
    main_sizer->Add(send_btn, 1, wxALL);
    main_sizer->Add(readme_label, 1, wxEXPAND | wxALL);
    main_sizer->Add(readme_text, 1, wxEXPAND | wxALL);

    panel->SetSizer(main_sizer);
    panel->SetAutoLayout(true);
    // With auto-layout on, the scrollable area follows the sizer's minimum size.
    panel->SetScrollRate(10, 10);

    // Files dropped anywhere on the window: the panel takes them over the
    // labels and buttons, each field over itself, as a field takes drags of
    // its own.
    panel->SetDropTarget(new FileDrop(*this));
    for (wxTextCtrl* field : {source_code_text, inst_code_text, filename_text}) {
        field->SetDropTarget(new FileDrop(*this, field));
    }
    readme_text->SetDropTarget(new FileDrop(*this));
}

void ReplaceFrame::onSize(wxSizeEvent& event) {
    // While wxGTK first shows a frame without a resize border, it reports a
    // client area of a pixel or two for a moment. The panel laid out in that
    // cannot hold its scrollbars (GTK's criticals from GtkScrollbar); it
    // keeps its size until the real one comes.
    const wxSize client = GetClientSize();
    if (client.x <= wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) ||
        client.y <= wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this)) {
        return;
    }
    event.Skip();
}
