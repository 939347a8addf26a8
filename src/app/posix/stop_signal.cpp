#include "app/stop_signal.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace {

// The one thing a handler may safely do: note the signal for the event loop.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void noteSignal(int signal) {
    caught_signal = signal;
}

}  // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // A read or write under way finishes instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

int caughtStopSignal() noexcept {
    return caught_signal;
}

void endByStopSignal(int signal) {
    // Whoever started the program sees it ended by the signal, as without the handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}
