// How the window answers during one long run. Runs the program's own window
// on FILE with its default fields (delete SUB), presses Send, notes every turn
// of the event loop with a timer of 10 ms, and closes the report once it is on
// the screen. Prints the run's time (Send to the report on the screen), the
// longest time between two turns of the event loop, and the time from the
// file's last write (its modification time) to the report on the screen.
// Runs under scripts/with-display; scripts/bench builds and runs it.
//
//   window-pauses FILE
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/replace_app.h"
#include "file_age.h"
#include "support/event_loop.h"
#include "support/frame_access.h"
#include "support/native_widgets.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration time) {
    return std::chrono::duration<double>(time).count();
}

// Notes when the report box is on the screen, then closes it.
class ReportWatcher : public wxModalDialogHook {
public:
    ReportWatcher() { Register(); }
    wxDialog* waiting = nullptr;
    bool shown = false;
    Clock::time_point shown_at;

    // Called on each turn of the event loop.
    void check() {
        if (!waiting || shown) return;
        auto* box = dynamic_cast<wxMessageDialog*>(waiting);
        if (box ? !native::shownBox(*box) : !native::isOnScreen(*waiting)) return;
        shown = true;
        shown_at = Clock::now();
        if (box) {
            native::pressOk(*box);
        } else {
            waiting->EndModal(wxID_OK);
        }
    }

protected:
    int Enter(wxDialog* dialog) override {
        if (!waiting) waiting = dialog;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: window-pauses FILE\n";
        return 2;
    }
    const std::filesystem::path file = std::filesystem::absolute(argv[1]);
    std::setlocale(LC_CTYPE, "");
    wxSetEnv("GSETTINGS_BACKEND", "memory");
    wxApp::SetInstance(new ReplaceApp);
    if (!wxEntryStart(argc, argv)) {
        std::cerr << "window-pauses: no display; run under scripts/with-display\n";
        return 1;
    }
    int status = 0;
    {
        wxTheApp->CallOnInit();
        auto* frame = dynamic_cast<ReplaceFrame*>(wxTheApp->GetTopWindow());
        ReplaceFrameInspector controls(*frame);
        runLoopUntil([&] { return frame->IsActive(); });
        const std::u8string name = file.u8string();
        controls.filenameText()->SetValue(wxString::FromUTF8(reinterpret_cast<const char*>(name.data()), name.size()));

        ReportWatcher watcher;
        std::vector<Clock::time_point> turns;
        bool other_window = false;
        bool running = false;
        Ticker ticker(10ms, [&] {
            if (!running) return true;
            turns.push_back(Clock::now());
            for (const wxWindow* window : wxTopLevelWindows) {
                if (window != frame && window != watcher.waiting && window->IsShown()) other_window = true;
            }
            watcher.check();
            return true;
        });

        Clock::time_point sent;
        wxGUIEventLoop loop;
        frame->CallAfter([&] {
            running = true;
            sent = Clock::now();
            turns.push_back(sent);
            native::click(*controls.sendButton());
            running = false;
            loop.ScheduleExit();
        });
        loop.Run();

        if (!watcher.shown) {
            std::cerr << "window-pauses: no report box was seen\n";
            status = 1;
        } else {
            turns.push_back(watcher.shown_at);
            std::sort(turns.begin(), turns.end());
            Clock::duration longest{};
            std::size_t over = 0;
            for (std::size_t i = 1; i < turns.size() && turns[i] <= watcher.shown_at; ++i) {
                longest = std::max(longest, turns[i] - turns[i - 1]);
                if (turns[i] - turns[i - 1] > 200ms) ++over;
            }
            const double rewrite_to_report = secondsSinceLastWrite(file) - seconds(Clock::now() - watcher.shown_at);
            std::printf("run: %.3f s\n", seconds(watcher.shown_at - sent));
            std::printf("longest pause: %.3f s\n", seconds(longest));
            std::printf("pauses over 0.2 s: %zu\n", over);
            std::printf("turns: %zu\n", turns.size());
            std::printf("rewrite to report: %.3f s\n", rewrite_to_report);
            std::printf("progress window: %s\n", other_window ? "shown" : "not shown");
        }
        frame->Destroy();
        runLoopUntil([] { return wxTopLevelWindows.IsEmpty(); });
    }
    wxEntryCleanup();
    return status;
}
