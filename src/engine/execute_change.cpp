#include <optional>
#include <string>

#include <wx/button.h>
#include <wx/dialog.h>

#include "app/file_list.h"
#include "app/run_progress.h"
#include "engine/large_buffer.h"
#include "replace_frame.h"

namespace {

// Appends the numbers with one blank between neighbours. They may be
// millions: the caller reserves room, nothing is copied twice, and the
// window's events are handled in between, the file being written by then.
void appendLineNumbers(wxString& text, const std::vector<std::string>& line_number, Progress& progress) {
    for (std::size_t i = 0; i < line_number.size(); ++i) {
        if (i % (64 * 1024) == 0) progress.advance(Progress::Stage::writing, 1, 1);
        if (i > 0) text += L' ';
        for (const char digit : line_number[i]) text += wxUniChar(digit);
    }
    // And once after the last: the box that follows is another pause.
    progress.advance(Progress::Stage::writing, 1, 1);
}

std::size_t lengthOfLineNumbers(const std::vector<std::string>& line_number) {
    std::size_t length = line_number.size();
    for (const std::string& number : line_number) length += number.size();
    return length;
}

}  // namespace

// A failure leaves this function at the file it concerns: the files before it
// are done and reported, the ones after it are never opened.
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
            // Once the file is written, a stop waits until its report is made.
            std::optional<Progress::Finishing> finishing;
            LineReplacement found;
            // A turn of the event loop between the last pieces of the file's turn.
            const auto turn = [&] {
                progress.advance(found.count > 0 ? Progress::Stage::writing : Progress::Stage::replacing, 1, 1);
            };
            {
                const std::optional<std::string> coding = getCoding(fn, progress);
                LineList content = getContent(fn, coding, progress);
                found = replaceInLines(content, search, replacement, progress);
                if (found.count > 0) {
                    writeFile(fn, content, coding, progress);
                    finishing.emplace(progress);
                    turn();
                }
                // A GiB of text freed at once held the event loop 0.25 s under Wine.
                content.releaseInSteps(turn);
            }
            // What is left of freeing the text, and making the report, are two pauses.
            turn();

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
            turn();
        }
        showDialog(*report_box, send_btn);
    }
}
