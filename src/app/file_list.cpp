#include "app/file_list.h"

#include <system_error>

#include <wx/strconv.h>

std::vector<wxString> splitFileList(const wxString& file_list) {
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

std::filesystem::path toPath(const wxString& file_name) {
    // The system would cut the name at a NUL and open some other file.
    if (file_name.find(wxUniChar(0)) != wxString::npos) return {};
#ifdef __WINDOWS__
    return std::filesystem::path(file_name.ToStdWstring());
#else
    // The same conversion that the toolkit uses for the names in its file chooser.
    const wxScopedCharBuffer bytes = file_name.fn_str();
    if (!bytes.data() || bytes.length() == 0) return {};
    return std::filesystem::path(std::string(bytes.data(), bytes.length()));
#endif
}

wxString displayName(const std::filesystem::path& path) {
#ifdef __WINDOWS__
    return wxString(path.wstring());
#else
    const std::string& bytes = path.native();
    wxString name(bytes.c_str(), *wxConvFileName);
    // Bytes that are no text in that encoding still show, one character each.
    if (name.empty() && !bytes.empty()) name = wxString::From8BitData(bytes.data(), bytes.size());
    return name;
#endif
}

bool namesRegularFile(const wxString& file_name) {
    const std::filesystem::path path = toPath(file_name);
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}
