/*
 * Turns the file-list field's text into names and checks what they stand for. The text is cut into
 * entries, which still carry their outer white space until trimEntry takes it off. The path
 * functions go through toPath, whose empty result marks a name that has no path.
 */
#include "app/file_list.h"

#include <system_error>


std::vector<wxString> splitFileList(const wxString& file_list) {
    // Starting with one empty entry makes "a,,b" give "a", "" and "b", and an empty text one empty
    // entry.
    std::vector<wxString> entries(1);
    for (const wxUniChar character : file_list) {
        if (character == wxUniChar(0x2C)) {
            entries.emplace_back();
        } else {
            entries.back() += character;
        }
    }
    return entries;
}

bool isWhiteSpace(wxUniChar character) {
    const auto c = character.GetValue();
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

wxString trimEntry(const wxString& entry) {
    auto begin = entry.begin();
    auto end = entry.end();
    while (begin != end && isWhiteSpace(*begin)) ++begin;
    while (end != begin && isWhiteSpace(*(end - 1))) --end;
    return wxString(begin, end);
}

wxString fullPath(const wxString& name) {
    const std::filesystem::path path = toPath(name);
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    // A name without a path comes back as typed, so a message can still show it.
    if (path.empty() || error) return name;
    return displayName(full);
}

bool namesRegularFile(const wxString& file_name) {
    const std::filesystem::path path = toPath(file_name);
    if (path.empty()) return false;
    // With an error code, a failed lookup gives false instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
