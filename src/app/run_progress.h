#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "app/progress_window.h"
#include "app/run_stop.h"
#include "app/run_timing.h"
#include "engine/progress.h"

class wxEventLoopBase;

// The window's side of one file's turn. Between the engine's pieces it lets
// the toolkit handle its events as often as its timing says, so the window
// keeps answering on the one thread. Once the turn has lasted the timing's
// while, it shows a progress window over the frame and disables the frame's
// content; before that the user's input waits, and a short turn shows no
// window at all. The window goes when this does. Whatever the loop lets
// through (a close of the frame, the window's button, a signal) only asks
// `stop`; the engine stops the turn at its next piece unless the file is being
// finished. The frame and the window are held by weak references: a window
// destroyed by anyone else is let be.
class RunProgress : public Progress {
public:
    RunProgress(wxWindow& frame, const wxString& file_name, RunStop& stop, const RunTiming& timing);
    ~RunProgress() override;
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    void yield() override;

private:
    using Clock = std::chrono::steady_clock;

    void report(Stage stage, std::uint64_t done, std::uint64_t total) override;
    bool stopRequested() override;
    void showWindow();
    void turnEventLoop();

    wxWeakRef<wxWindow> frame_;
    wxString file_name_;
    RunStop& stop_;  // the run's, which outlives each of its files' turns
    const RunTiming& timing_;  // the frame's, read at each piece
    Clock::time_point started_;
    Clock::time_point last_turn_;
    Stage stage_ = Stage::reading;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    wxWeakRef<ProgressWindow> window_;
    std::vector<wxWeakRef<wxWindow>> disabled_;  // the frame's content, under the window
    std::unique_ptr<wxEventLoopBase> own_loop_;
};
