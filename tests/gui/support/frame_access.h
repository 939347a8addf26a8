#pragma once

#include <array>
#include <exception>
#include <vector>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "replace_frame.h"

// The tests' view of the frame's private members.
class ReplaceFrameInspector {
public:
    explicit ReplaceFrameInspector(ReplaceFrame& frame) : frame_(frame) {}

    const wxString& defaultCode() const { return frame_.default_code; }
    std::vector<wxString>& filenamePaths() { return frame_.filename_paths; }
    wxBoxSizer* mainSizer() const { return frame_.main_sizer; }
    wxTextCtrl* sourceCodeText() const { return frame_.source_code_text; }
    wxTextCtrl* instCodeText() const { return frame_.inst_code_text; }
    wxButton* selectFileButton() const { return frame_.select_file_btn; }
    wxTextCtrl* filenameText() const { return frame_.filename_text; }
    wxButton* sendButton() const { return frame_.send_btn; }
    wxTextCtrl* readmeText() const { return frame_.readme_text; }
    // When a run turns the event loop and shows its progress window.
    RunTiming& runTiming() { return frame_.run_timing; }

    // The ten controls in the order of the members.
    std::array<wxWindow*, 10> controls() const {
        return {frame_.source_code_label, frame_.source_code_text, frame_.inst_code_label,
                frame_.inst_code_text,    frame_.select_file_btn,  frame_.filename_label,
                frame_.filename_text,     frame_.send_btn,         frame_.readme_label,
                frame_.readme_text};
    }

    bool hasNoError(const wxString& source_code, const wxString& inst_code, const std::vector<wxString>& entries) {
        return frame_.hasNoError(source_code, inst_code, entries);
    }

    // What follows a run that ended as `stop` says, with `failure`.
    void endRun(const RunStop& stop, std::exception_ptr failure) { frame_.endRun(stop, failure); }

private:
    ReplaceFrame& frame_;
};
