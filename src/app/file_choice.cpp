#include <wx/filefn.h>
#include <wx/filename.h>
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
}

bool ReplaceFrame::takesDrops() const {
    // A box or the chooser disables the frame while it is up.
    return !runUnderWay() && IsEnabled();
}
