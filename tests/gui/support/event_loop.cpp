/*
 * Polls a condition from a wxTimer while a toolkit event loop runs. runLoopUntil starts a fresh
 * loop and has a Ticker test the condition every 5 ms; runLoopFor passes it a clock as the
 * condition.
 */
#include "support/event_loop.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

class Ticker::Timer : public wxTimer {
public:
    explicit Timer(std::function<bool()> tick) : tick_(std::move(tick)) {}
    void Notify() override {
        if (!tick_()) Stop();
    }

private:
    std::function<bool()> tick_;
};

Ticker::Ticker(std::chrono::milliseconds period, std::function<bool()> tick) : timer_(new Timer(std::move(tick))) {
    timer_->Start(static_cast<int>(period.count()));
}

Ticker::~Ticker() {
    timer_->Stop();
    delete timer_;
}

bool runLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // A condition that already holds returns here without turning the loop, so no pending event is
    // handled.
    if (done()) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool reached = false;
    wxGUIEventLoop loop;
    Ticker ticker(5ms, [&] {
        // A modal dialog runs a loop of its own inside ours: leave that one alone.
        if (wxEventLoopBase::GetActive() != &loop) return true;
        reached = done();
        if (reached || std::chrono::steady_clock::now() > deadline) {
            loop.Exit();
            return false;
        }
        return true;
    });
    loop.Run();
    return reached;
}

void runLoopFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    // The spare second keeps the timeout behind the clock condition: for 50 ms, `end` is at 50 and
    // the deadline near 1050.
    runLoopUntil([&] { return std::chrono::steady_clock::now() >= end; }, time + 1s);
}
