#pragma once

#include <cstdint>

#include <wx/dialog.h>

#include "engine/progress.h"

class wxGauge;
class wxStaticText;

// Shows how far a long file's turn has come: the file's name, what is being
// done and how much of it, and a bar. It has no button and refuses to close:
// a file's turn is not stopped halfway.
class ProgressWindow : public wxDialog {
public:
    ProgressWindow(wxWindow* parent, const wxString& file_name);

    void show(Progress::Stage stage, std::uint64_t done, std::uint64_t total);

    wxString fileText() const;
    wxString stageText() const;
    int percent() const;

private:
    wxStaticText* file_label_ = nullptr;
    wxStaticText* stage_label_ = nullptr;
    wxGauge* gauge_ = nullptr;
    int percent_ = -1;
    Progress::Stage stage_ = Progress::Stage::reading;
};
