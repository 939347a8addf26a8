#include "engine/temporary_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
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

// A name beside `beside` that no file has yet.
fs::path unusedNameBeside(const fs::path& beside, std::string_view kind, const FileVersion& owner) {
    const std::wstring stem = leftoverStem(beside, kind, owner);
    std::mt19937 generator(std::random_device{}());
    fs::path name;
    do {
        name = randomName(folderOf(beside), stem, generator);
    } while (!isGone(name));
    return name;
}

// Deletes a file that this program made, also when it got the read-only
// attribute meanwhile or another program (a virus scanner, an indexer) holds
// it for a moment. 0, or the system's error code once it gives up.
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

// Whether no file is left under `name`. A removal the system reports as done
// may still fail afterwards (under Wine), and one held up by another
// program's handle is done only when that handle is closed.
bool goneAfterRemoval(const fs::path& name) noexcept {
    // Up to a second for another program to let go of it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (isGone(name)) return true;
        Sleep(50);
    }
    return isGone(name);
}

}  // namespace

// A file with a unique name from the start, marked for deletion while it is
// unfinished: whether this program closes it or the system does because the
// process died, it is gone. Shared with no one: while its run lives, no other
// can open it.
struct TemporaryFile::State {
    bool mark(bool for_deletion) noexcept;
    // Whether the folder of `target` lets a name change, tried on this file:
    // where it does not (a folder that only takes new files), the system's
    // replace could not take the target's place either.
    bool folderRenames(const fs::path& target) noexcept;
    // The system's own replace, which takes the place of a file that another
    // program holds by moving it aside first. 0, or the system's error code.
    unsigned long replaceHeldFile(const fs::path& target, const std::string& step);
    // Closes and deletes the file now: its name while it is still there.
    std::optional<fs::path> remove() noexcept;
    fs::path keep() noexcept;

    fs::path reported;
    fs::path beside;
    FileVersion owner;  // the file it is made for, whose identity its name bears
    fs::path path{};
    NativeFile file{};
    bool marked = false;
};

TemporaryFile::TemporaryFile(const fs::path& reported, const fs::path& beside, std::string_view kind,
                             const FileVersion& owner)
    : state_(std::make_unique<State>(State{.reported = reported, .beside = beside, .owner = owner})) {
    State& s = *state_;
    const fs::path folder = folderOf(beside);
    const std::wstring stem = leftoverStem(beside, kind, owner);
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        s.path = randomName(folder, stem, generator);
        s.file = NativeFile(CreateFileW(s.path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (s.file) break;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100) {
            s.path.clear();
            throw writeFailure(s.reported, "creating a temporary file in " + shown(folder), error);
        }
    }
    // Where the mark cannot be set, the file is deleted by its name instead.
    s.marked = s.mark(true);
}

TemporaryFile::~TemporaryFile() { state_->remove(); }

bool TemporaryFile::State::mark(bool for_deletion) noexcept {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = for_deletion;
    return SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition);
}

NativeFile::Handle TemporaryFile::handle() const noexcept { return state_->file.get(); }

const fs::path& TemporaryFile::path() const noexcept { return state_->path; }

void TemporaryFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(state_->file.get(), bytes.data(), part, &written, nullptr)) {
            throw writeFailure(state_->reported, "writing " + shown(state_->path), GetLastError());
        }
        bytes.remove_prefix(written);
    }
}

void TemporaryFile::sync() {
    if (!FlushFileBuffers(state_->file.get())) {
        throw writeFailure(state_->reported, "flushing " + shown(state_->path), GetLastError());
    }
}

void TemporaryFile::name(std::string_view kind) {
    State& s = *state_;
    const fs::path named = unusedNameBeside(s.beside, kind, s.owner);
    if (s.marked && !s.mark(false)) throw writeFailure(s.reported, "keeping " + shown(s.path), GetLastError());
    s.marked = false;
    if (const DWORD error = renameByHandle(s.file.get(), named, FileRenameInfo, FALSE)) {
        s.marked = s.mark(true);
        throw writeFailure(s.reported, "naming " + shown(s.path) + " " + shown(named), error);
    }
    s.path = named;
}

// The flush has shown any late write error, and the handle must stay open:
// the file is renamed and deleted through it.
void TemporaryFile::endWriting() {}

void TemporaryFile::replace(const fs::path& target, NativeFile& former) {
    State& s = *state_;
    const std::string step = "putting the new content in place of the file";
    if (s.marked && !s.mark(false)) throw writeFailure(s.reported, step, GetLastError());
    s.marked = false;
    // One rename over the file, also while handles hold it (ours among them):
    // Windows 10 on NTFS.
    DWORD error = former ? renameByHandle(s.file.get(), target, rename_info_ex,
                                          FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS)
                         : ERROR_NOT_SUPPORTED;
    if (unsupported(error)) {
        // Elsewhere (older systems and file systems, Wine) a rename over a
        // file needs it held by no handle: ours goes first.
        former.close();
        error = heldByAnother(target) ? s.replaceHeldFile(target, step)
                                      : renameByHandle(s.file.get(), target, FileRenameInfo, TRUE);
    }
    // A file that another program has mapped into its memory, with its
    // handles closed (viewers, indexers), refuses to be renamed over; the
    // system's replace is documented to take its place all the same. Nothing
    // else refuses it then: it was opened for deletion, is not read-only, and
    // its folder lets names change.
    if (error == ERROR_ACCESS_DENIED && s.file && !isReadOnly(target) && s.folderRenames(target)) {
        former.close();
        error = s.replaceHeldFile(target, step);
        if (error == ERROR_ACCESS_DENIED) error = ERROR_USER_MAPPED_FILE;
    }
    if (error != 0) {
        if (s.file) s.marked = s.mark(true);
        throw writeFailure(s.reported, step, error);
    }
    s.path.clear();
    s.file.close();
}

bool TemporaryFile::State::folderRenames(const fs::path& target) noexcept {
    try {
        const fs::path moved = unusedNameBeside(target, "new", owner);
        if (renameByHandle(file.get(), moved, FileRenameInfo, FALSE) != 0) return false;
        if (renameByHandle(file.get(), path, FileRenameInfo, FALSE) != 0) path = moved;
        return true;
    } catch (...) {
        return false;
    }
}

unsigned long TemporaryFile::State::replaceHeldFile(const fs::path& target, const std::string& step) {
    {
        // Moving it aside needs its deletion, which the program holding it
        // must share: if it does not, the replace is not even begun.
        const NativeFile deletable(CreateFileW(target.c_str(), DELETE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
        if (!deletable) return GetLastError();
    }
    file.close();  // the system's replace opens the new file unshared
    if (ReplaceFileW(target.c_str(), path.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return 0;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) return error;
    // Moved aside, the file left its name free, and the new one did not take
    // it: it is given it now.
    if (MoveFileExW(path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    const fs::path kept = keep();
    throw FileError(reported, FileError::Kind::cannot_write,
                    {.cause = step + ": " + describeSystemError(error) +
                              "; the file's name is free, and its new content is in " + shown(kept),
                     .kept_backup = shownName(kept)});
}

std::optional<fs::path> TemporaryFile::State::remove() noexcept {
    if (file && !path.empty() && !marked) marked = mark(true);
    file.close();
    if (path.empty()) return std::nullopt;
    fs::path name = std::exchange(path, fs::path());
    if (isGone(name)) return std::nullopt;
    // The mark could not be set, or the system did not act on it.
    removeOwnFile(name);
    if (goneAfterRemoval(name)) return std::nullopt;
    return name;
}

// Closed and deleted at once: nothing is left to free.
std::optional<FileError::LeftBehind> TemporaryFile::remove(FileError::LeftBehind::Holding holds) {
    const std::optional<fs::path> name = state_->remove();
    if (!name) return std::nullopt;
    return FileError::LeftBehind{.file = shownName(*name),
                                 .size = sizeOf(*name),
                                 .holds = holds,
                                 .cause = "removing " + shown(*name) + " failed"};
}

// A deleted file is freed as it is closed, which remove has done.
void TemporaryFile::release(const std::function<void()>& /*between_pieces*/) {}

fs::path TemporaryFile::State::keep() noexcept {
    if (file && marked) mark(false);
    marked = false;
    file.close();
    return std::exchange(path, fs::path());
}

fs::path TemporaryFile::keep() noexcept { return state_->keep(); }
