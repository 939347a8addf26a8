/*
 * Builds a dialog of two labels, a gauge and a button, and redraws it from the counts passed to
 * show(). The last stage and percentage are kept, so a call that changes neither leaves the
 * widgets alone. Button and close events meet in askToStop(), which sets a flag for the owner to
 * poll. The owner must turn the event loop for those events to arrive, and must destroy the dialog
 * itself.
 */
#include "app/progress_window.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/screen_reader.h"

namespace {

const wchar_t* stageName(Progress::Stage stage) {
    switch (stage) {
    case Progress::Stage::reading:
        return L"讀取檔案";
    case Progress::Stage::detecting:
        return L"偵測編碼";
    case Progress::Stage::decoding:
        return L"解碼文字";
    case Progress::Stage::replacing:
        return L"取代內容";
    case Progress::Stage::writing:
        return L"寫回檔案";
    }
    return L"";
}

}  // namespace

ProgressWindow::ProgressWindow(wxWindow* parent, const wxString& file_name)
    : wxDialog(parent, wxID_ANY, L"處理中", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    const int border = FromDIP(12);
    file_label_ = new wxStaticText(this, wxID_ANY, L"正在處理 " + file_name, wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_MIDDLE);
    stage_label_ = new wxStaticText(this, wxID_ANY, stageName(stage_));
    gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(FromDIP(420), -1));
    labelForScreenReaders(*gauge_, *stage_label_);
    cancel_ = new wxButton(this, wxID_CANCEL, L"取消");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(file_label_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    sizer->Add(stage_label_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    sizer->Add(gauge_, 0, wxEXPAND | wxALL, border);
    sizer->Add(cancel_, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizerAndFit(sizer);
    CentreOnParent();
    // Escape presses the button. Neither it nor the close box ends the window
    // (a dialog's default): the run goes first, and the window with it.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { askToStop(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        askToStop();
        if (event.CanVeto()) event.Veto();
    });
}

// The flag is never cleared, so a repeated close request changes nothing more.
void ProgressWindow::askToStop() {
    stop_asked_ = true;
    cancel_->Disable();
}

void ProgressWindow::show(Progress::Stage stage, std::uint64_t done, std::uint64_t total) {
    // An empty total counts as finished, which also avoids dividing by zero. Capping done at total
    // keeps the result within the gauge's range of 100: 1 of 3 gives 33, 5 of 4 gives 100.
    const int percent = total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
    // percent_ starts at -1, so the first call gets through even for reading at 0%.
    if (stage == stage_ && percent == percent_) return;
    stage_ = stage;
    percent_ = percent;
    stage_label_->SetLabel(wxString(stageName(stage)) << L" " << percent << L"%");
    gauge_->SetValue(percent);
}

wxString ProgressWindow::fileText() const {
    return file_label_->GetLabel();
}

wxString ProgressWindow::stageText() const {
    return stage_label_->GetLabel();
}

int ProgressWindow::percent() const {
    return percent_;
}
