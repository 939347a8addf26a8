#include "temporary_file.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "system_error.h"

namespace {

// Long enough to make a clash unlikely, short enough to stay under the 255
// UTF-16 units of a name.
constexpr std::size_t kept_name_units = 200;

std::wstring randomSuffix(std::mt19937& generator) {
    static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, std::size(letters) - 2);
    std::wstring suffix(6, L' ');
    for (wchar_t& c : suffix) c = letters[pick(generator)];
    return suffix;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& reported, const std::filesystem::path& beside,
                             std::string_view kind)
    : reported_(reported) {
    const std::filesystem::path folder = beside.has_parent_path() ? beside.parent_path() : ".";
    std::wstring name = beside.filename().wstring();
    name.resize(std::min(name.size(), kept_name_units));
    std::wstring stem = L".";
    stem += name;
    stem += L'.';
    stem += std::wstring(kind.begin(), kind.end());
    stem += L'-';
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        // Appended, not `stem + suffix`: GCC 12 warns falsely (-Wrestrict) about that form.
        std::wstring unique = stem;
        unique += randomSuffix(generator);
        path_ = folder / unique;
        file_ = NativeFile(CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_) return;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100) {
            path_.clear();
            throw writeFailure(reported_, "creating a temporary file in " + utf8Name(folder), error);
        }
    }
}

TemporaryFile::~TemporaryFile() {
    file_.close();
    if (!path_.empty()) DeleteFileW(path_.c_str());
}

void TemporaryFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(file_.get(), bytes.data(), part, &written, nullptr)) {
            throw writeFailure(reported_, "writing " + utf8Name(path_), GetLastError());
        }
        bytes.remove_prefix(written);
    }
}

void TemporaryFile::flushAndClose() {
    if (!FlushFileBuffers(file_.get())) throw writeFailure(reported_, "flushing " + utf8Name(path_), GetLastError());
    if (const DWORD error = file_.close()) throw writeFailure(reported_, "closing " + utf8Name(path_), error);
}

void TemporaryFile::replace(const std::filesystem::path& target) {
    if (!ReplaceFileW(target.c_str(), path_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        // Whichever way it failed, no backup name was asked for, so the target
        // still holds its former content under its own name.
        throw writeFailure(reported_, "putting the new content in place of the file", GetLastError());
    }
    path_.clear();
}

void TemporaryFile::moveTo(const std::filesystem::path& target) {
    if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        throw writeFailure(reported_, "renaming " + utf8Name(path_) + " to " + utf8Name(target), GetLastError());
    }
    path_.clear();
}
