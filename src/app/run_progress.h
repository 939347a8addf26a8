#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "engine/progress.h"

class ProgressWindow;
class wxWindow;
class wxEventLoopBase;
class wxWindowDisabler;

// The window's side of one file's turn. Between the engine's pieces it lets
// the toolkit handle its events at least every 50 ms, so the window keeps
// answering on the one thread. After half a second it shows a progress window
// over the frame and disables the frame, so nothing can start a second run or
// change a field; before that the user's input waits, and a short turn shows
// no window at all. The window goes when this does.
class RunProgress : public Progress {
public:
    RunProgress(wxWindow& frame, const wxString& file_name);
    ~RunProgress() override;
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    void advance(Stage stage, std::uint64_t done, std::uint64_t total) override;

private:
    using Clock = std::chrono::steady_clock;

    void showWindow();
    void turnEventLoop();

    wxWindow& frame_;
    wxString file_name_;
    Clock::time_point started_;
    Clock::time_point last_turn_;
    Stage stage_ = Stage::reading;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    ProgressWindow* window_ = nullptr;
    std::unique_ptr<wxWindowDisabler> disabler_;
    std::unique_ptr<wxEventLoopBase> own_loop_;
};
