#pragma once

#include <wx/window.h>
#include <wx/weakref.h>  // after a wx header: it needs <type_traits> from one

#include "replace_frame.h"
#include "support/frame_access.h"

// The main window, shown and active under the window manager, so that the
// keyboard focus is the toolkit's real focus; destroyed on the way out,
// unless it went before.
class ShownFrame {
public:
    // Builds a new frame; or takes one that already exists (the app's own).
    explicit ShownFrame(ReplaceFrame* existing = nullptr);
    ~ShownFrame();
    ShownFrame(const ShownFrame&) = delete;
    ShownFrame& operator=(const ShownFrame&) = delete;

    ReplaceFrame& frame() { return *frame_; }
    // Whether the frame is still there: a run's close or signal ends it.
    bool frameGone() const { return !frame_; }
    ReplaceFrameInspector& controls() { return inspector_; }

    // The control that the toolkit last reported focused.
    wxWindow* lastFocused() const { return last_focused_; }
    // Waits until `window` has the real keyboard focus; tells whether it came.
    bool waitForFocus(wxWindow* window);
    // Puts the focus on `window` and waits until it really has it.
    bool moveFocusTo(wxWindow* window);

private:
    wxWeakRef<ReplaceFrame> frame_;
    ReplaceFrameInspector inspector_;
    wxWindow* last_focused_ = nullptr;
};
