#include <wx/strconv.h>

#include "app/file_list.h"

// File names are bytes here: the names typed or chosen are converted the way
// the toolkit converts the names in its file chooser.

std::filesystem::path toPath(const wxString& file_name) {
    // The system would cut the name at a NUL and open some other file.
    if (file_name.find(wxUniChar(0)) != wxString::npos) return {};
    const wxScopedCharBuffer bytes = file_name.fn_str();
    if (!bytes.data() || bytes.length() == 0) return {};
    return std::filesystem::path(std::string(bytes.data(), bytes.length()));
}

wxString displayName(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    wxString name(bytes.c_str(), *wxConvFileName);
    // Bytes that are no text in that encoding still show, one character each.
    if (name.empty() && !bytes.empty()) name = wxString::From8BitData(bytes.data(), bytes.size());
    return name;
}
