#include <algorithm>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

#include "replace_frame.h"

void ReplaceFrame::fillFileList(const std::vector<wxString>& paths) {
    filename_paths = paths;
    // The files' folder becomes the working directory, where the chooser opens
    // next and relative names are found. wxFD_CHANGE_DIR asks it of the
    // chooser, but wxMSW's newer file dialog does not do it itself.
    if (!paths.empty()) wxSetWorkingDirectory(wxFileName(paths.front()).GetPath());

    wxString file_list;
    for (const wxString& path : filename_paths) {
        if (!file_list.empty()) file_list += L",";
        file_list += path;
    }
    filename_text->SetValue(file_list);
    filename_text->SetFocus();
    showFileList();
}

void ReplaceFrame::showFileList() {
    // The panel scrolls a control into view as it takes the focus, but only
    // once the frame is on the screen: files named at start come before that.
    auto* panel = static_cast<wxScrolledWindow*>(filename_text->GetParent());
    // Laid out at the frame's size, which it is not yet before the frame shows.
    Layout();
    const wxRect field = filename_text->GetRect();  // as scrolled
    const int view = panel->GetClientSize().y;
    if (field.GetTop() >= 0 && field.GetBottom() < view) return;
    int step_x = 0;
    int step_y = 0;
    panel->GetScrollPixelsPerUnit(&step_x, &step_y);
    if (step_y <= 0) return;
    const int bottom = panel->CalcUnscrolledPosition(field.GetBottomLeft()).y + 1;
    panel->Scroll(-1, std::max(0, (bottom - view + step_y - 1) / step_y));
}

bool ReplaceFrame::takesDrops() const {
    // A box or the chooser disables the frame while it is up.
    return !runUnderWay() && IsEnabled();
}
