#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include <wx/string.h>

#include "engine/line_ends.h"
#include "engine/test_files.h"

// A file's bytes and modification time, to show that a file was left alone.
struct FileState {
    std::string bytes;
    std::filesystem::file_time_type modified;
    bool operator==(const FileState&) const = default;
};

inline FileState stateOf(const std::filesystem::path& file) {
    return {readBytes(file), std::filesystem::last_write_time(file)};
}

// Writes a file dated long ago, so that any rewrite shows in its time.
inline void writeOldFile(const std::filesystem::path& file, const std::string& bytes) {
    writeBytes(file, bytes);
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
}

inline wxString fromUtf8(const std::string& text) {
    return wxString::FromUTF8(text.data(), text.size());
}

// A name written in UTF-8 as a path, whatever the system's code page.
inline std::filesystem::path pathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A path as the toolkit's text, without loss on any platform.
inline wxString toText(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return wxString::FromUTF8(reinterpret_cast<const char*>(name.data()), name.size());
}

// `text` with every "{dir}" standing for the folder's path.
inline wxString expand(const wxString& text, const TempDir& dir) {
    wxString expanded = text;
    expanded.Replace(L"{dir}", toText(dir.path()));
    return expanded;
}

// The lines of `text` (LF ends) as a rewrite writes them: with the platform's
// line end, CR LF on Windows.
inline std::string rewritten(std::string_view text) {
    std::string lines;
    for (const char c : text) {
        if (c == '\n') {
            lines += platformLineEnd();
        } else {
            lines += c;
        }
    }
    return lines;
}

// Restores the working directory that a test changes.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path before_;
};
