#include "app/stop_signal.h"

#include <windows.h>

#include <csignal>

namespace {

// The one thing a handler may safely do: note the event for the event loop.
volatile std::sig_atomic_t caught_signal = 0;

BOOL WINAPI noteControlEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        caught_signal = SIGINT;
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        caught_signal = SIGTERM;
        // The system ends the process as soon as this returns: wait here
        // until the run has stopped and the program ends by itself.
        Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void catchStopSignals() {
    // Only a program with a console gets these; a logout reaches the window
    // as WM_QUERYENDSESSION and WM_ENDSESSION.
    SetConsoleCtrlHandler(noteControlEvent, TRUE);
}

int caughtStopSignal() noexcept {
    return caught_signal;
}

void endByStopSignal(int) {
    // What the system's own handler of those events ends a process with.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}
