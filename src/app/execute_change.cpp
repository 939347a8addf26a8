#include <optional>
#include <string>

#include <wx/button.h>
#include <wx/dialog.h>

#include "app/file_list.h"
#include "app/run_progress.h"
#include "engine/file_turn.h"
#include "engine/large_buffer.h"
#include "replace_frame.h"

namespace {

// Appends the numbers with one blank between neighbours. They may be
// millions: the caller reserves room, nothing is copied twice, and the
// window's events are handled in between; the file's turn is over by then,
// so none of them stops the run.
void appendLineNumbers(wxString& text, const std::vector<std::string>& line_number, Progress& progress) {
    for (std::size_t i = 0; i < line_number.size(); ++i) {
        if (i % (64 * 1024) == 0) progress.yield();
        if (i > 0) text += L' ';
        for (const char digit : line_number[i]) text += wxUniChar(digit);
    }
    // And once after the last: the box that follows is another pause.
    progress.yield();
}

std::size_t lengthOfLineNumbers(const std::vector<std::string>& line_number) {
    std::size_t length = line_number.size();
    for (const std::string& number : line_number) length += number.size();
    return length;
}

}  // namespace

// A failure leaves this function at the file it concerns: the files before it
// are done and reported, the ones after it are never opened. A stop is the
// engine's, within a file's turn; the report that follows it only pauses.
void ReplaceFrame::executeChange(const wxString& source_code, const wxString& inst_code,
                                 const std::vector<wxString>& entries) {
    const std::string search = source_code.utf8_string();
    const std::string replacement = inst_code.utf8_string();

    for (const wxString& entry : entries) {
        const wxString file_name = trimEntry(entry);
        const std::filesystem::path fn = toPath(file_name);
        wxString report;
        std::unique_ptr<wxDialog> report_box;
        {
            // The progress window, and the file's text, go before the report shows.
            RunProgress progress(*this, file_name, *run_stop, run_timing);
            FileTurn turn;
            try {
                turn = replaceInFile(fn, search, replacement, progress);
            } catch (...) {
                if (progress.stopped()) run_stop->stoppedAt(file_name);
                throw;
            }
            const LineReplacement& found = turn.found;

            if (found.count > 0) {
                const wxString count = wxString::FromAscii(std::to_string(found.count).c_str());
                // Reserved with room to spare for the fixed words.
                report.reserve(file_name.length() + source_code.length() + inst_code.length() + count.length() +
                               lengthOfLineNumbers(found.line_number) + 64);
                // Millions of numbers are hundreds of MiB of wide characters, whose
                // page faults alone took 0.6 s on 4 KiB pages.
                adviseHugePages(report.wx_str(), report.capacity() * sizeof(wxChar));
                if (inst_code.empty()) {
                    report << L"刪除完成\uFF0C在 " << file_name << L" 刪掉了 " << source_code << L" 共 " << count
                           << L" 個 分別出現在第 ";
                } else {
                    report << L"取代完成\uFF0C在 " << file_name << L" 將 " << source_code << L" 取代成 " << inst_code
                           << L" 共 " << count << L" 個 分別出現在第 ";
                }
                appendLineNumbers(report, found.line_number, progress);
                report << L" 行";
            } else {
                report = L"檔案 " + file_name + L" 沒有任何 " + source_code;
            }
            report_box = makeDialog(report, L"執行完成對話");
            progress.yield();
        }
        showDialog(*report_box, send_btn);
        // A close or a signal, which ends the box, ends the run before the
        // next file; the program goes after it. A press of the progress
        // window's button at the last moment stops the run at the next file.
        if (run_stop->reason() > RunStop::Reason::button) return;
    }
}
