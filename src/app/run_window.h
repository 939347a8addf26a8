#pragma once

#include <memory>

#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/window.h>

#include "app/run_stop.h"
#include "app/run_timing.h"

// What a run over the file list needs of the window it runs under, and no more:
// the window its progress windows stand over, the boxes of its reports, and
// the stop and timing of the run under way.
class RunWindow {
public:
    virtual wxWindow& runParent() = 0;
    virtual RunStop& runStop() = 0;
    virtual const RunTiming& runTiming() const = 0;
    // A box is made while the turn's progress window still holds the window:
    // a long report's box takes a pause of its own to make.
    virtual std::unique_ptr<wxDialog> makeRunBox(const wxString& message, const wxString& caption) = 0;
    // Shows the box modal, where a close or a signal can end it.
    virtual void showRunBox(wxDialog& box) = 0;

protected:
    ~RunWindow() = default;
};
