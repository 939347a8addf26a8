/*
 * Starts the application inside the child process, prepares its main window, then presses Send
 * from within the running loop. Failures end the process with _Exit, which skips destructors and
 * exit handlers.
 */
#include "support/program_child.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "support/native_widgets.h"

using namespace std::chrono_literals;

ReplaceFrame& startOwnWindow(const wxString& files) {
    auto* frame = wxTheApp->CallOnInit() ? dynamic_cast<ReplaceFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    if (!frame) {
        std::fprintf(stderr, "the program did not start\n");
        std::_Exit(2);
    }
    ReplaceFrameInspector controls(*frame);
    controls.filenameText()->SetValue(files);
    controls.runTiming() = {.turn_every = 0ms, .window_after = 0ms};
    return *frame;
}

void pressSendAndRun(ReplaceFrame& frame, const char* run_ended, const std::function<bool()>& end_under_way) {
    // The parameters are captured by reference, which holds while OnRun below keeps this function
    // from returning.
    wxTheApp->CallAfter([&] {
        native::click(*ReplaceFrameInspector(frame).sendButton());
        if (end_under_way()) return;
        std::fprintf(stderr, "%s\n", run_ended);
        std::_Exit(3);
    });
    wxTheApp->OnRun();
}
