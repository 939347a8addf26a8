#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/filefn.h>
#include <wx/textctrl.h>

#include "replace_frame.h"

void ReplaceFrame::onSelectFileBtnClick(wxCommandEvent&) {
    // The chooser would change a field that a run holds.
    if (runUnderWay()) return;
    wxFileDialog chooser(this, L"選擇檔案", wxGetCwd(), wxEmptyString, wxFileSelectorDefaultWildcardStr,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR | wxFD_MULTIPLE);
    if (showModal(chooser) == wxID_CANCEL) return;

    wxArrayString paths;
    chooser.GetPaths(paths);
    filename_paths.assign(paths.begin(), paths.end());
    // The chosen files' folder becomes the working directory, as
    // wxFD_CHANGE_DIR asks; wxMSW's newer file dialog does not do it itself.
    if (!paths.empty()) wxSetWorkingDirectory(wxFileName(paths.front()).GetPath());

    wxString file_list;
    for (const wxString& path : filename_paths) {
        if (!file_list.empty()) file_list += L",";
        file_list += path;
    }
    filename_text->SetValue(file_list);
    filename_text->SetFocus();
}
