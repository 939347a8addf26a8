#include <string>

#include <wx/button.h>

#include "app/file_list.h"
#include "app/run_progress.h"
#include "replace_frame.h"

namespace {

// Millions of numbers: joined as bytes first, then widened once.
wxString joinedLineNumbers(const std::vector<std::string>& line_number) {
    std::size_t length = line_number.size();
    for (const std::string& number : line_number) length += number.size();
    std::string text;
    text.reserve(length);
    for (const std::string& number : line_number) {
        if (!text.empty()) text += ' ';
        text += number;
    }
    return wxString::FromAscii(text.data(), text.size());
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
        {
            // The progress window, and the file's text, go before the report shows.
            RunProgress progress(*this, file_name);
            const std::optional<std::string> coding = getCoding(fn, progress);
            LineList content = getContent(fn, coding, progress);
            const LineReplacement found = replaceInLines(content, search, replacement, progress);

            if (found.count > 0) {
                writeFile(fn, content, coding, progress);
                const wxString count = wxString::FromAscii(std::to_string(found.count).c_str());
                const wxString lines = joinedLineNumbers(found.line_number);
                if (inst_code.empty()) {
                    report = L"刪除完成\uFF0C在 " + file_name + L" 刪掉了 " + source_code + L" 共 " + count +
                             L" 個 分別出現在第 " + lines + L" 行";
                } else {
                    report = L"取代完成\uFF0C在 " + file_name + L" 將 " + source_code + L" 取代成 " + inst_code +
                             L" 共 " + count + L" 個 分別出現在第 " + lines + L" 行";
                }
            } else {
                report = L"檔案 " + file_name + L" 沒有任何 " + source_code;
            }
        }
        dialog(report, send_btn, L"執行完成對話");
    }
}
