// Takes the pictures in docs/: the window as the program opens it, one file
// report, and the message of a run that stops at a file it cannot decode.
// Runs under scripts/with-display (see scripts/screenshot).
#include <clocale>
#include <wx/utils.h>
#include <iostream>
#include <memory>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "app/replace_app.h"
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
    std::setlocale(LC_CTYPE, "");
    wxSetEnv("GSETTINGS_BACKEND", "memory");
    wxApp::SetInstance(new ReplaceApp);
    if (!wxEntryStart(argc, argv)) {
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
    }
    wxEntryCleanup();
    return all_saved ? 0 : 1;
}
