// How the window answers during one long run. Runs the program's own window
// on FILE with its default fields (delete SUB), presses Send, notes every turn
// of the event loop with a timer of 10 ms, and closes the report once it is on
// the screen. Prints the run's time (Send to the report on the screen), the
// longest time between two turns of the event loop (and what the progress
// window showed around it and around each one over 0.2 s), and the time from the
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

#include "app/progress_window.h"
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
        // Each turn, and what the progress window showed then.
        struct Turn {
            Clock::time_point at;
            wxString stage;
        };
        std::vector<Turn> turns;
        wxString stage;
        bool other_window = false;
        bool running = false;
        Ticker ticker(10ms, [&] {
            if (!running) return true;
            for (const wxWindow* window : wxTopLevelWindows) {
                if (window != frame && window != watcher.waiting && window->IsShown()) other_window = true;
                if (const auto* progress = dynamic_cast<const ProgressWindow*>(window)) {
                    stage = progress->stageText();  // with its percentage
                }
            }
            turns.push_back({Clock::now(), stage});
            watcher.check();
            return true;
        });

        Clock::time_point sent;
        wxGUIEventLoop loop;
        frame->CallAfter([&] {
            running = true;
            sent = Clock::now();
            turns.push_back({sent, stage});
            native::click(*controls.sendButton());
            running = false;
            loop.ScheduleExit();
        });
        loop.Run();

        if (!watcher.shown) {
            std::cerr << "window-pauses: no report box was seen\n";
            status = 1;
        } else {
            turns.push_back({watcher.shown_at, "report"});
            std::ranges::sort(turns, {}, &Turn::at);
            Clock::duration longest{};
            std::size_t over = 0;
            // What the window showed around a pause.
            const auto around = [&](std::size_t i) {
                const wxString before = turns[i - 1].stage.empty() ? "before the progress window" : turns[i - 1].stage;
                return wxString::Format("%.3f s (%s, then %s)", seconds(turns[i].at - turns[i - 1].at), before,
                                        turns[i].stage);
            };
            wxString longest_at;
            wxString where;
            for (std::size_t i = 1; i < turns.size() && turns[i].at <= watcher.shown_at; ++i) {
                const Clock::duration pause = turns[i].at - turns[i - 1].at;
                if (pause > longest) {
                    longest = pause;
                    longest_at = around(i);
                }
                if (pause <= 200ms) continue;
                ++over;
                where += (where.empty() ? "" : "; ") + around(i);
            }
            const double rewrite_to_report = secondsSinceLastWrite(file) - seconds(Clock::now() - watcher.shown_at);
            std::printf("run: %.3f s\n", seconds(watcher.shown_at - sent));
            std::printf("longest pause: %.3f s\n", seconds(longest));
            std::printf("longest pause at: %s\n", longest_at.utf8_str().data());
            std::printf("pauses over 0.2 s: %zu\n", over);
            if (!where.empty()) std::printf("where: %s\n", where.utf8_str().data());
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
