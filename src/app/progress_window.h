#pragma once

#include <cstdint>

#include <wx/dialog.h>

#include "engine/progress.h"

class wxButton;
class wxGauge;
class wxStaticText;

// Shows how far a long file's turn has come: the file's name, what is being
// done and how much of it, and a bar. Its button "取消", Escape and its close
// box ask the run to stop; the window itself stays until the run has.
class ProgressWindow : public wxDialog {
public:
    ProgressWindow(wxWindow* parent, const wxString& file_name);

    void show(Progress::Stage stage, std::uint64_t done, std::uint64_t total);

    // Whether the user asked the run to stop.
    bool stopAsked() const { return stop_asked_; }
    wxButton& cancelButton() const { return *cancel_; }

    wxString fileText() const;
    wxString stageText() const;
    int percent() const;

private:
    void askToStop();

    wxStaticText* file_label_ = nullptr;
    wxStaticText* stage_label_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxButton* cancel_ = nullptr;
    bool stop_asked_ = false;
    int percent_ = -1;
    Progress::Stage stage_ = Progress::Stage::reading;
};
