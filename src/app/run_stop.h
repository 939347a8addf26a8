#pragma once

#include <wx/string.h>

#include "app/stop_signal.h"

// Whether, and why, the run under way is to stop at its next piece. Every
// way of stopping it ends here: the progress window's button, a close of the
// main window, a signal.
class RunStop {
public:
    // A later reason weighs more: a close after a press of the button still
    // ends the program, and so does a signal after either.
    enum class Reason { none, button, close, signal };

    void request(Reason reason) noexcept {
        if (reason > asked_) asked_ = reason;
    }
    Reason reason() const noexcept { return caughtStopSignal() != 0 ? Reason::signal : asked_; }
    bool requested() const noexcept { return reason() != Reason::none; }

    // The file at which the run stopped; empty while it has not.
    void stoppedAt(const wxString& file_name) { stopped_at_ = file_name; }
    const wxString& stoppedAt() const noexcept { return stopped_at_; }

private:
    Reason asked_ = Reason::none;
    wxString stopped_at_;
};
