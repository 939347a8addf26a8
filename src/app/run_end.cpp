#include <initializer_list>
#include <optional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/close_under_box.h"
#include "app/end_message_box.h"
#include "app/failure_message.h"
#include "replace_frame.h"

void ReplaceFrame::holdFields(bool hold) {
    // Read-only rather than disabled: a short run does not flash the window
    // grey, and the accessibility bus, which ignores a disabled field, heeds it.
    for (wxTextCtrl* field : {source_code_text, inst_code_text, filename_text}) field->SetEditable(!hold);
}

void ReplaceFrame::endRun(const RunStop& stop, std::exception_ptr failure) {
    const bool stopped_at_file = !stop.stoppedAt().empty();
    switch (stop.reason()) {
    case RunStop::Reason::signal:
    case RunStop::Reason::close:
        // What the stop left beside the file is told before the frame goes.
        if (stopped_at_file && stopLeftSomething(failure)) {
            dialog(stopMessage(stop.stoppedAt(), failure), send_btn, failure_caption);
        }
        // The run has unwound; with the frame the program ends, with no other box.
        closeNow();
        return;
    case RunStop::Reason::button:
        // Stopped after the last file was finished, the run simply ended.
        if (stopped_at_file) {
            dialog(stopMessage(stop.stoppedAt(), failure), send_btn, failure_caption);
            return;
        }
        break;
    case RunStop::Reason::none:
        break;
    }
    if (failure) std::rethrow_exception(failure);
}

void ReplaceFrame::onClose(wxCloseEvent& event) {
    if (!runUnderWay()) {
        event.Skip();  // the frame goes at once, as ever
        return;
    }
    // The frame is under the run: the run stops at its next piece, and the
    // frame goes after it.
    run_stop->request(RunStop::Reason::close);
    endShownBox();
    if (event.CanVeto()) event.Veto();
}

void ReplaceFrame::onStopSignalTimer(wxTimerEvent&) {
    if (caughtStopSignal() == 0 || IsBeingDeleted()) return;
    // A run notices the signal at its next piece; a box it waits at goes first.
    // Idle, the frame goes once no box is left on it.
    if (endShownBox() || runUnderWay()) return;
    closeNow();
}

void ReplaceFrame::closeNow() {
    stop_signal_timer.Stop();
    Destroy();
    // The frame goes at the next idle time, which nothing else may bring.
    wxWakeUpIdle();
}

bool ReplaceFrame::endShownBox() {
    if (!shown_box) return false;
    if (auto* box = dynamic_cast<wxMessageDialog*>(shown_box.get())) {
        endMessageBox(*box);
    } else if (shown_box->IsModal()) {
        shown_box->EndModal(wxID_CANCEL);
    }
    return true;
}

int ReplaceFrame::showModal(wxDialog& box) {
    // A close under a run's box stops the run as a close during its work does.
    std::optional<CloseUnderBox> pass_close;
    if (runUnderWay()) pass_close.emplace(*this);
    shown_box = &box;
    const int answer = box.ShowModal();
    shown_box = nullptr;
    return answer;
}
