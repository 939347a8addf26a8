#include "app/replace_app.h"

#include <cstdlib>
#include <exception>
#include <vector>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "app/failure_message.h"
#include "app/file_list.h"
#include "app/stop_signal.h"
#include "app/toolkit_end.h"
#include "app/user_locale.h"
#include "engine/sudden_end.h"
#include "replace_frame.h"

bool ReplaceApp::OnInit() {
    catchStopSignals();
    catchToolkitEnd();
    // The session ends (Windows' WM_ENDSESSION): a run stops first.
    Bind(wxEVT_END_SESSION, &ReplaceApp::onEndSession, this);
    useUserLocale();
    // The toolkit's own words, such as the chooser's "Files (*)", in the
    // user's language where the system has the toolkit's catalogue; the
    // window's own texts are fixed whatever the language.
    wxTranslations::Set(new wxTranslations);
    wxTranslations::Get()->AddStdCatalog();
    auto* frame = new ReplaceFrame(nullptr, L"取代檔案中的內容");
    // The icon theme has the program's icon once it is installed; run from the
    // build folder, the window keeps the desktop's default.
    if (wxArtProvider::GetBitmap(L"replace-content", wxART_FRAME_ICON).IsOk()) {
        frame->SetIcons(wxArtProvider::GetIconBundle(L"replace-content", wxART_FRAME_ICON));
    }
    // Files named on the command line (a file manager's "Open with" or
    // "Send to") fill the list as a choice does, before the window shows;
    // nothing runs before Send.
    std::vector<wxString> paths;
    for (int i = 1; i < argc; ++i) paths.push_back(fullPath(argv[i]));
    if (!paths.empty()) frame->fillFileList(paths);
    frame->Show();
    // wxMSW lays the window out anew as it shows it, back at the top.
    if (!paths.empty()) frame->showFileList();
    return true;
}

int ReplaceApp::OnRun() {
    const int status = wxApp::OnRun();
    if (const int signal = caughtStopSignal()) endByStopSignal(signal);
    return status;
}

void ReplaceApp::onEndSession(wxCloseEvent& event) {
    // The toolkit's own handler deletes every window and exits at once, and
    // the system may end the process as soon as this returns. A run, which
    // this may have interrupted between two of its pieces, cannot unwind
    // before: the file it is writing is made whole here, and the program ends
    // with the session. Asked first (WM_QUERYENDSESSION), the frame's close
    // refuses the end while a run is under way.
    auto* frame = dynamic_cast<ReplaceFrame*>(GetTopWindow());
    if (frame && frame->runUnderWay()) {
        beforeSuddenEnd();
        std::_Exit(EXIT_FAILURE);
    }
    event.Skip();
}

bool ReplaceApp::OnExceptionInMainLoop() {
    // Nothing may leave this function: the window has to stay usable.
    try {
        const wxString message = failureMessage(std::current_exception());
        if (auto* frame = dynamic_cast<ReplaceFrame*>(GetTopWindow())) {
            frame->dialog(message, frame->send_btn, failure_caption);
        } else {
            wxMessageDialog box(nullptr, message, failure_caption, wxOK);
            box.SetOKLabel(L"確定");
            box.CenterOnScreen();
            box.ShowModal();
        }
    } catch (...) {
    }
    return true;
}
