#pragma once

#include <chrono>
#include <functional>

using namespace std::chrono_literals;

// Runs a real event loop of the toolkit until `done` holds or the time is up;
// tells which of the two.
bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s);

// Runs the event loop for a while, e.g. for pending deletions.
void runLoopFor(std::chrono::milliseconds time);

// Calls `tick` every `period` from whatever event loop runs, also a modal
// dialog's own, until it returns false or the object goes.
class Ticker {
public:
    Ticker(std::chrono::milliseconds period, std::function<bool()> tick);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    class Timer;
    Timer* timer_;
};
