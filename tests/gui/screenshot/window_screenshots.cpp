// Takes the pictures in docs/: the window as the program opens it and
// scrolled to show the rest of its controls, one file
// report, the message of a run that stops at a file it cannot decode, and a
// long run: its progress window and its report of a million line numbers.
// Runs under scripts/with-display (see scripts/screenshot).
#include <wx/utils.h>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

#include "app/long_message_box.h"
#include "app/progress_window.h"
#include "app/replace_app.h"
#include "app/user_locale.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

#include "screenshot/screen_capture.h"

namespace {

// Lets each message box show, photographs it once it is drawn into the next
// of `files` (an empty name: no picture), then closes it.
class BoxPhotographer : public wxModalDialogHook {
public:
    BoxPhotographer() { Register(); }
    std::vector<std::filesystem::path> files;
    int saved = 0;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* long_box = dynamic_cast<LongMessageBox*>(dialog)) return enterLongBox(*long_box);
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_CANCEL;
        const auto drawn = std::chrono::steady_clock::now() + 800ms;
        ticker_ = std::make_unique<Ticker>(50ms, [this, box, drawn] {
            if (!native::shownBox(*box) || std::chrono::steady_clock::now() < drawn) return true;
            if (!files.empty()) {
                const auto extents = native::screenExtents(*box);
                if (!files.front().empty() && extents && saveScreen(*extents, files.front())) ++saved;
                files.erase(files.begin());
            }
            native::pressOk(*box);
            return false;
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { ticker_.reset(); }

    int enterLongBox(LongMessageBox& box) {
        const auto drawn = std::chrono::steady_clock::now() + 800ms;
        ticker_ = std::make_unique<Ticker>(50ms, [this, &box, drawn] {
            if (!native::isOnScreen(box) || std::chrono::steady_clock::now() < drawn) return true;
            if (!files.empty()) {
                const auto extents = native::screenExtents(static_cast<const wxWindow&>(box));
                if (!files.front().empty() && extents && saveScreen(*extents, files.front())) ++saved;
                files.erase(files.begin());
            }
            box.EndModal(wxID_OK);
            return false;
        });
        return wxID_NONE;
    }

private:
    std::unique_ptr<Ticker> ticker_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: window_screenshots FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    useUserLocale();
    wxSetEnv("GSETTINGS_BACKEND", "memory");
    wxApp::SetInstance(new ReplaceApp);
    // The program's own arguments are not files for the window's list.
    int toolkit_argc = 1;
    if (!wxEntryStart(toolkit_argc, argv)) {
        std::cerr << "window_screenshots: no display; run under scripts/with-display\n";
        return 1;
    }
    bool all_saved = false;
    {
        wxTheApp->CallOnInit();
        ShownFrame shown(dynamic_cast<ReplaceFrame*>(wxTheApp->GetTopWindow()));
        ReplaceFrameInspector& controls = shown.controls();
        runLoopFor(800ms);
        const auto window = native::screenExtents(shown.frame());
        all_saved = window && saveScreen(*window, folder / "screenshot.png");
        // The window's content is taller than the window: it scrolled half
        // way and to its end, so that every control is seen.
        auto* panel = dynamic_cast<wxScrolledWindow*>(shown.frame().GetChildren().GetFirst()->GetData());
        int step_x = 0;
        int step_y = 0;
        panel->GetScrollPixelsPerUnit(&step_x, &step_y);
        const int hidden = panel->GetVirtualSize().y - panel->GetClientSize().y;
        for (const auto& [part, file] : {std::pair(2, "screenshot-middle.png"), std::pair(1, "screenshot-end.png")}) {
            panel->Scroll(0, (hidden / part + step_y - 1) / step_y);
            runLoopFor(500ms);
            all_saved = all_saved && saveScreen(*window, folder / file);
        }
        panel->Scroll(0, 0);

        TempDir dir;
        WorkingDirectory cwd(dir.path());
        writeBytes(dir.path() / pathOf("會議紀錄.txt"), "第一行\n舊名稱 與 舊名稱\n第三行\n舊名稱\n");
        writeBytes(dir.path() / pathOf("舊檔.txt"), "\xEF\xBB\xBF" "bad \xC3( bytes\n");
        writeBytes(dir.path() / pathOf("說明.txt"), "舊名稱\n");

        BoxPhotographer photographer;
        photographer.files = {folder / "report-box.png", {}, folder / "failure-box.png"};
        controls.sourceCodeText()->SetValue(L"舊名稱");
        controls.instCodeText()->SetValue(L"新名稱");
        controls.filenameText()->SetValue(L"會議紀錄.txt");
        native::click(*controls.sendButton());
        // The first file was rewritten just now; the run stops at the second.
        controls.filenameText()->SetValue(L"會議紀錄.txt,舊檔.txt,說明.txt");
        native::click(*controls.sendButton());
        all_saved = all_saved && photographer.saved == 2;

        // A long run: its progress window once drawn, then its report.
        std::string lines;
        for (int i = 0; i < 3'000'000; ++i) lines += "會議紀錄的一行，舊名稱 the minutes of a meeting, line by line\n";
        writeBytes(dir.path() / pathOf("年度會議紀錄.txt"), lines);
        photographer.files = {folder / "long-report.png"};
        bool progress_saved = false;
        std::optional<std::chrono::steady_clock::time_point> progress_seen;
        Ticker progress_photographer(20ms, [&] {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* progress = dynamic_cast<ProgressWindow*>(window);
                if (!progress || !progress->IsShown() || progress_saved) continue;
                if (!progress_seen) progress_seen = std::chrono::steady_clock::now();
                if (std::chrono::steady_clock::now() - *progress_seen < 300ms || progress->percent() < 30) continue;
                const auto extents = native::screenExtents(*progress);
                progress_saved = extents && saveScreen(*extents, folder / "progress-window.png");
            }
            return !progress_saved;
        });
        controls.filenameText()->SetValue(L"年度會議紀錄.txt");
        native::click(*controls.sendButton());
        all_saved = all_saved && progress_saved && photographer.saved == 3;
    }
    wxEntryCleanup();
    return all_saved ? 0 : 1;
}
