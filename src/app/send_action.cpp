#include <wx/textctrl.h>

#include "app/file_list.h"
#include "replace_frame.h"

void ReplaceFrame::onSendBtnClick(wxCommandEvent&) {
    // One run at a time, whichever way Send came: the button, a key, the
    // accessibility bus, or an event posted by anyone.
    if (runUnderWay()) return;
    const wxString source_code = source_code_text->GetValue();
    const wxString inst_code = inst_code_text->GetValue();
    const std::vector<wxString> entries = splitFileList(filename_text->GetValue());
    if (!hasNoError(source_code, inst_code, entries)) return;

    run_stop.emplace();
    holdFields(true);
    // Held until the frame is itself again: a failure is shown after the run.
    std::exception_ptr failure;
    try {
        executeChange(source_code, inst_code, entries);
    } catch (...) {
        failure = std::current_exception();
    }
    holdFields(false);
    const RunStop stop = *run_stop;
    run_stop.reset();
    endRun(stop, failure);
}

bool ReplaceFrame::hasNoError(const wxString& source_code, const wxString&,
                              const std::vector<wxString>& entries) {
    const wxString caption = L"錯誤訊息對話";
    if (source_code.empty()) {
        dialog(L"原始內容為必填", source_code_text, caption);
        return false;
    }
    if (entries.empty() || trimEntry(entries.front()).empty()) {
        dialog(L"尚未選擇檔案", filename_text, caption);
        return false;
    }
    for (const wxString& entry : entries) {
        if (!namesRegularFile(trimEntry(entry))) {
            dialog(entry + L" 不存在或不是檔案", filename_text, caption);
            return false;
        }
    }
    return true;
}
