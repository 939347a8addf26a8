#pragma once

#include <chrono>

// How often a file's turn lets the toolkit handle its events, and how long it
// works before its progress window shows. The frame holds the program's own;
// a test sets its own instead of waiting for these.
struct RunTiming {
    using Duration = std::chrono::steady_clock::duration;
    static constexpr Duration never = Duration::max();

    // Well within the 0.2 s after which a window seems to hang.
    Duration turn_every = std::chrono::milliseconds(50);
    // A shorter turn shows no window.
    Duration window_after = std::chrono::milliseconds(500);
};
