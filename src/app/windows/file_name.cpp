#include "app/file_list.h"

// File names are UTF-16 here, like the toolkit's text: every name has a path,
// whatever the ANSI code page.

std::filesystem::path toPath(const wxString& file_name) {
    // The system would cut the name at a NUL and open some other file.
    if (file_name.find(wxUniChar(0)) != wxString::npos) return {};
    return std::filesystem::path(file_name.ToStdWstring());
}

wxString displayName(const std::filesystem::path& path) {
    return wxString(path.wstring());
}
