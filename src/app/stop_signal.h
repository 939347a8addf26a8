#pragma once

// SIGTERM, SIGHUP and SIGINT (a logout sends them; on Windows the console's
// control events) stop a run at its next piece and then end the program,
// instead of ending it wherever it is, with a file half written.

// From now on such a signal is only noted.
void catchStopSignals();

// The signal noted, or 0.
int caughtStopSignal() noexcept;

// Ends the program as the noted signal would have ended it.
[[noreturn]] void endByStopSignal(int signal);
