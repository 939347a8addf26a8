/*
 * Brings a frame up and runs the event loop until it is active, noting focus events on its
 * controls along the way, and on the way out destroys it and waits for it to go.
 */
#include "support/shown_frame.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include "support/event_loop.h"

ShownFrame::ShownFrame(ReplaceFrame* existing)
    : frame_(existing ? existing : new ReplaceFrame(nullptr, L"取代檔案中的內容")), inspector_(*frame_) {
    for (wxWindow* control : inspector_.controls()) {
        control->Bind(wxEVT_SET_FOCUS, [this, control](wxFocusEvent& event) {
            last_focused_ = control;
            event.Skip();
        });
    }
    // A frame that was shown already may have given the focus before now.
    last_focused_ = wxWindow::FindFocus();
    frame_->Show();
    frame_->Raise();
    runLoopUntil([this] { return frame_->IsActive(); });
}

ShownFrame::~ShownFrame() {
    // The weak reference is null if the frame went earlier. Destroy() may put off the deletion, so
    // the loop must run on.
    if (frame_) frame_->Destroy();
    runLoopUntil([] { return wxTopLevelWindows.IsEmpty(); });
}

bool ShownFrame::waitForFocus(wxWindow* window) {
    return runLoopUntil([&] {
        return frame_->IsActive() && last_focused_ == window && wxWindow::FindFocus() == window;
    }, 3s);
}

bool ShownFrame::moveFocusTo(wxWindow* window) {
    window->SetFocus();
    return waitForFocus(window);
}
