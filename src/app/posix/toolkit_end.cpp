#include "app/toolkit_end.h"

#include <X11/Xlib.h>

#include "engine/sudden_end.h"

namespace {

// GDK's own handler, which reports the lost display and calls _exit().
// Set once at the start; the end handler needs it and nothing else does.
XIOErrorHandler toolkit_handler = nullptr;

int onDisplayLost(Display* display) {
    beforeSuddenEnd();
    return toolkit_handler(display);
}

}  // namespace

void catchToolkitEnd() {
    // Installed after the toolkit's, which is the one to end the program.
    const XIOErrorHandler previous = XSetIOErrorHandler(onDisplayLost);
    if (previous != onDisplayLost) toolkit_handler = previous;
}
