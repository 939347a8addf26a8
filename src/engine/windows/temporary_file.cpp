#include "engine/windows/temporary_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/leftover_name.h"
#include "engine/windows/system_error.h"
#include "engine/windows/system_path.h"

namespace {

namespace fs = std::filesystem;

// FileRenameInfoEx (Windows 10, version 1607), which the headers give only
// to programs that require that version.
constexpr auto rename_info_ex = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

std::wstring randomSuffix(std::mt19937& generator) {
    static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, std::size(letters) - 2);
    std::wstring suffix(6, L' ');
    for (wchar_t& c : suffix) c = letters[pick(generator)];
    return suffix;
}

fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// The stem and a random suffix; appended, not `stem + suffix`, which makes
// GCC 12 warn falsely (-Wrestrict).
fs::path randomName(const fs::path& folder, const std::wstring& stem, std::mt19937& generator) {
    std::wstring unique = stem;
    unique += randomSuffix(generator);
    return folder / unique;
}

std::string shown(const fs::path& path) { return utf8Name(shownName(path)); }

// 0, or the system's error code. `to` is whole, in the \\?\ form.
DWORD renameByHandle(HANDLE file, const fs::path& to, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags) noexcept {
    const std::wstring& name = to.native();
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* const information = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    information->Flags = flags;  // ReplaceIfExists, for FileRenameInfo
    information->RootDirectory = nullptr;
    information->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), information->FileName);
    information->FileName[name.size()] = L'\0';
    return SetFileInformationByHandle(file, kind, information, static_cast<DWORD>(buffer.size())) ? 0 : GetLastError();
}

// What a system or file system answers when it knows no such rename.
bool unsupported(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// Whether a handle other than ours holds `file`: none may, for a rename over it.
bool heldByAnother(const fs::path& file) noexcept {
    const NativeFile alone(CreateFileW(file.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return !alone && GetLastError() == ERROR_SHARING_VIOLATION;
}

bool isGone(const fs::path& name) noexcept {
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool isReadOnly(const fs::path& name) noexcept {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::uint64_t sizeOf(const fs::path& name) noexcept {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

}  // namespace

fs::path unusedNameBeside(const fs::path& beside, std::string_view kind, const FileVersion& owner) {
    const std::wstring stem = leftoverStem(beside, kind, owner);
    std::mt19937 generator(std::random_device{}());
    fs::path name;
    do {
        name = randomName(folderOf(beside), stem, generator);
    } while (!isGone(name));
    return name;
}

unsigned long removeOwnFile(const fs::path& file) noexcept {
    constexpr int attempts = 20;
    for (int attempt = 1;; ++attempt) {
        if (DeleteFileW(file.c_str())) return 0;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return 0;
        if (error == ERROR_ACCESS_DENIED) {
            const DWORD attributes = GetFileAttributesW(file.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
                SetFileAttributesW(file.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
                continue;
            }
        }
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == attempts) return error;
        Sleep(50);
    }
}

bool goneAfterRemoval(const fs::path& name) noexcept {
    // Up to a second for another program to let go of it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (isGone(name)) return true;
        Sleep(50);
    }
    return isGone(name);
}

TemporaryFile::TemporaryFile(const fs::path& reported, const fs::path& beside, std::string_view kind,
                             const FileVersion& owner)
    : reported_(reported), owner_(owner) {
    const fs::path folder = folderOf(beside);
    const std::wstring stem = leftoverStem(beside, kind, owner);
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        path_ = randomName(folder, stem, generator);
        file_ = NativeFile(CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_) break;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100) {
            path_.clear();
            throw writeFailure(reported_, "creating a temporary file in " + shown(folder), error);
        }
    }
    // Where the mark cannot be set, the file is deleted by its name instead.
    marked_ = mark(true);
}

bool TemporaryFile::mark(bool for_deletion) noexcept {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = for_deletion;
    return SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

void TemporaryFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(file_.get(), bytes.data(), part, &written, nullptr)) {
            throw writeFailure(reported_, "writing " + shown(path_), GetLastError());
        }
        bytes.remove_prefix(written);
    }
}

void TemporaryFile::flush() {
    if (!FlushFileBuffers(file_.get())) throw writeFailure(reported_, "flushing " + shown(path_), GetLastError());
}

void TemporaryFile::replace(const fs::path& target, NativeFile& former) {
    const std::string step = "putting the new content in place of the file";
    if (marked_ && !mark(false)) throw writeFailure(reported_, step, GetLastError());
    marked_ = false;
    // One rename over the file, also while handles hold it (ours among them):
    // Windows 10 on NTFS.
    DWORD error = former ? renameByHandle(file_.get(), target, rename_info_ex,
                                          FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS)
                         : ERROR_NOT_SUPPORTED;
    if (unsupported(error)) {
        // Elsewhere (older systems and file systems, Wine) a rename over a
        // file needs it held by no handle: ours goes first.
        former.close();
        error = heldByAnother(target) ? replaceHeldFile(target, step)
                                      : renameByHandle(file_.get(), target, FileRenameInfo, TRUE);
    }
    // A file that another program has mapped into its memory, with its
    // handles closed (viewers, indexers), refuses to be renamed over; the
    // system's replace is documented to take its place all the same. Nothing
    // else refuses it then: it was opened for deletion, is not read-only, and
    // its folder lets names change.
    if (error == ERROR_ACCESS_DENIED && file_ && !isReadOnly(target) && folderRenames(target)) {
        former.close();
        error = replaceHeldFile(target, step);
        if (error == ERROR_ACCESS_DENIED) error = ERROR_USER_MAPPED_FILE;
    }
    if (error != 0) {
        if (file_) marked_ = mark(true);
        throw writeFailure(reported_, step, error);
    }
    path_.clear();
    file_.close();
}

bool TemporaryFile::folderRenames(const fs::path& target) noexcept {
    try {
        const fs::path moved = unusedNameBeside(target, "new", owner_);
        if (renameByHandle(file_.get(), moved, FileRenameInfo, FALSE) != 0) return false;
        if (renameByHandle(file_.get(), path_, FileRenameInfo, FALSE) != 0) path_ = moved;
        return true;
    } catch (...) {
        return false;
    }
}

unsigned long TemporaryFile::replaceHeldFile(const fs::path& target, const std::string& step) {
    {
        // Moving it aside needs its deletion, which the program holding it
        // must share: if it does not, the replace is not even begun.
        const NativeFile deletable(CreateFileW(target.c_str(), DELETE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
        if (!deletable) return GetLastError();
    }
    file_.close();  // the system's replace opens the new file unshared
    if (ReplaceFileW(target.c_str(), path_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return 0;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) return error;
    // Moved aside, the file left its name free, and the new one did not take
    // it: it is given it now.
    if (MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    const fs::path kept = keep();
    throw FileError(reported_, FileError::Kind::cannot_write,
                    {.cause = step + ": " + describeSystemError(error) +
                              "; the file's name is free, and its new content is in " + shown(kept),
                     .kept_backup = shownName(kept)});
}

void TemporaryFile::keepAs(const fs::path& name) {
    if (marked_ && !mark(false)) throw writeFailure(reported_, "keeping " + shown(path_), GetLastError());
    marked_ = false;
    if (const DWORD error = renameByHandle(file_.get(), name, FileRenameInfo, FALSE)) {
        marked_ = mark(true);
        throw writeFailure(reported_, "naming " + shown(path_) + " " + shown(name), error);
    }
    path_ = name;
}

std::optional<fs::path> TemporaryFile::remove() noexcept {
    if (file_ && !path_.empty() && !marked_) marked_ = mark(true);
    file_.close();
    if (path_.empty()) return std::nullopt;
    fs::path name = std::exchange(path_, fs::path());
    if (isGone(name)) return std::nullopt;
    // The mark could not be set, or the system did not act on it.
    removeOwnFile(name);
    if (goneAfterRemoval(name)) return std::nullopt;
    return name;
}

std::optional<FileError::LeftBehind> TemporaryFile::discard(FileError::LeftBehind::Holding holds) noexcept {
    const std::optional<fs::path> name = remove();
    if (!name) return std::nullopt;
    return FileError::LeftBehind{.file = shownName(*name),
                                 .size = sizeOf(*name),
                                 .holds = holds,
                                 .cause = "removing " + shown(*name) + " failed"};
}

fs::path TemporaryFile::keep() noexcept {
    if (file_ && marked_) mark(false);
    marked_ = false;
    file_.close();
    return std::exchange(path_, fs::path());
}
