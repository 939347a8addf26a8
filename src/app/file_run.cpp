#include "app/file_run.h"

#include <filesystem>
#include <memory>
#include <string>

#include "app/file_list.h"
#include "app/run_progress.h"
#include "engine/file_turn.h"
#include "engine/large_buffer.h"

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

// Written into the caller's string, which a long report's box shows without a copy.
void writeReport(wxString& report, const wxString& file_name, const wxString& source_code,
                 const wxString& inst_code, const LineReplacement& found, Progress& progress) {
    if (found.count == 0) {
        report = L"檔案 " + file_name + L" 沒有任何 " + source_code;
        return;
    }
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
}

}  // namespace

void FileRun::execute(const wxString& source_code, const wxString& inst_code, const std::vector<wxString>& entries) {
    const std::string search = source_code.utf8_string();
    const std::string replacement = inst_code.utf8_string();
    RunStop& stop = window_.runStop();

    for (const wxString& entry : entries) {
        const wxString file_name = trimEntry(entry);
        const std::filesystem::path fn = toPath(file_name);
        // The box shows the report without a copy: the text outlives it.
        wxString report;
        std::unique_ptr<wxDialog> report_box;
        {
            // The progress window, and the file's text, go before the report shows.
            RunProgress progress(window_.runParent(), file_name, stop, window_.runTiming());
            FileTurn turn;
            try {
                turn = replaceInFile(fn, search, replacement, progress);
            } catch (...) {
                if (progress.stopped()) stop.stoppedAt(file_name);
                throw;
            }
            writeReport(report, file_name, source_code, inst_code, turn.found, progress);
            report_box = window_.makeRunBox(report, L"執行完成對話");
            progress.yield();
        }
        window_.showRunBox(*report_box);
        // A close or a signal, which ends the box, ends the run before the
        // next file; the program goes after it. A press of the progress
        // window's button at the last moment stops the run at the next file.
        if (stop.reason() > RunStop::Reason::button) return;
    }
}
