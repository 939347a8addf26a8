#include "app/progress_window.h"

#include <algorithm>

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
    : wxDialog(parent, wxID_ANY, L"處理中", wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    const int border = FromDIP(12);
    file_label_ = new wxStaticText(this, wxID_ANY, L"正在處理 " + file_name, wxDefaultPosition, wxDefaultSize,
                                   wxST_ELLIPSIZE_MIDDLE);
    stage_label_ = new wxStaticText(this, wxID_ANY, stageName(stage_));
    gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(FromDIP(420), -1));
    labelForScreenReaders(*gauge_, *stage_label_);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(file_label_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    sizer->Add(stage_label_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    sizer->Add(gauge_, 0, wxEXPAND | wxALL, border);
    SetSizerAndFit(sizer);
    CentreOnParent();
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        if (event.CanVeto()) event.Veto();
    });
}

void ProgressWindow::show(Progress::Stage stage, std::uint64_t done, std::uint64_t total) {
    const int percent = total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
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
