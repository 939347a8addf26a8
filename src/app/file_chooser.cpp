/*
 * Lets the user pick one or more files and hands their paths to fillFileList, which replaces the
 * field's former list; a cancelled chooser leaves that list as it was.
 */
#include <wx/filedlg.h>
#include <wx/filefn.h>

#include "replace_frame.h"

void ReplaceFrame::onSelectFileBtnClick(wxCommandEvent&) {
    // The chooser would change a field that a run holds.
    if (runUnderWay()) return;
    wxFileDialog chooser(this, L"選擇檔案", wxGetCwd(), wxEmptyString, wxFileSelectorDefaultWildcardStr,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR | wxFD_MULTIPLE);
    if (showModal(chooser) == wxID_CANCEL) return;

    wxArrayString paths;
    chooser.GetPaths(paths);
    fillFileList(std::vector<wxString>(paths.begin(), paths.end()));
}
