#pragma once

#include <filesystem>
#include <vector>

#include <wx/string.h>

// The file-list field's text cut at every U+002C and at nothing else; entries
// stay as typed, empty ones included, so there is always at least one.
std::vector<wxString> splitFileList(const wxString& file_list);

// The white space that trimming removes: U+3000 and U+00A0 are in it,
// U+200B and U+FEFF are not.
bool isWhiteSpace(wxUniChar character);

// An entry without white space at either end.
wxString trimEntry(const wxString& entry);

// The path that a file name stands for; empty when the name has no form in
// the file system's encoding.
std::filesystem::path toPath(const wxString& file_name);

// The name made absolute against the working directory, as the chooser gives
// its paths; the name as it is when it has no path.
wxString fullPath(const wxString& name);

// A path as text for a message.
wxString displayName(const std::filesystem::path& path);

// Whether the name, followed through symbolic links, is an existing regular file.
bool namesRegularFile(const wxString& file_name);
