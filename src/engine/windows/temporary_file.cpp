#include "temporary_file.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <random>
#include <string>

#include "system_error.h"
#include "system_path.h"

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

// The name's start, `.<name of beside>.<kind>-`, with room left for the suffix.
std::wstring stemBeside(const std::filesystem::path& beside, std::string_view kind) {
    std::wstring name = beside.filename().wstring();
    std::size_t kept = std::min(name.size(), kept_name_units);
    // Half of a surrogate pair is no name.
    if (kept < name.size() && IS_HIGH_SURROGATE(name[kept - 1])) --kept;
    name.resize(kept);
    std::wstring stem = L".";
    stem += name;
    stem += L'.';
    stem += std::wstring(kind.begin(), kind.end());
    stem += L'-';
    return stem;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// The stem and a random suffix; appended, not `stem + suffix`, which makes
// GCC 12 warn falsely (-Wrestrict).
std::filesystem::path randomName(const std::filesystem::path& folder, const std::wstring& stem, std::mt19937& generator) {
    std::wstring unique = stem;
    unique += randomSuffix(generator);
    return folder / unique;
}

std::string shown(const std::filesystem::path& path) { return utf8Name(shownName(path)); }

}  // namespace

std::filesystem::path unusedNameBeside(const std::filesystem::path& beside, std::string_view kind) {
    const std::wstring stem = stemBeside(beside, kind);
    std::mt19937 generator(std::random_device{}());
    std::filesystem::path name;
    do {
        name = randomName(folderOf(beside), stem, generator);
    } while (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES);
    return name;
}

unsigned long removeOwnFile(const std::filesystem::path& file) noexcept {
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

TemporaryFile::TemporaryFile(const std::filesystem::path& reported, const std::filesystem::path& beside,
                             std::string_view kind)
    : reported_(reported) {
    const std::filesystem::path folder = folderOf(beside);
    const std::wstring stem = stemBeside(beside, kind);
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        path_ = randomName(folder, stem, generator);
        file_ = NativeFile(CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_) return;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS || attempt == 100) {
            path_.clear();
            throw writeFailure(reported_, "creating a temporary file in " + shown(folder), error);
        }
    }
}

namespace {

// A large file removed whole holds the program while the file system frees
// it (0.6 s for 1 GiB on ext4): it is cut from its end a step at a time
// first. Only when no other program has it open, which may still read it.
void emptyInSteps(const std::filesystem::path& file, const std::function<void()>& between_pieces) {
    constexpr LONGLONG step = 16 * 1024 * 1024;
    const NativeFile alone(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
    LARGE_INTEGER size{};
    if (!alone || !GetFileSizeEx(alone.get(), &size)) return;  // then removed whole
    for (LONGLONG end = size.QuadPart; end > step;) {
        end -= step;
        FILE_END_OF_FILE_INFO info{};
        info.EndOfFile.QuadPart = end;
        if (!SetFileInformationByHandle(alone.get(), FileEndOfFileInfo, &info, sizeof info)) return;
        between_pieces();
    }
}

}  // namespace

TemporaryFile::~TemporaryFile() { discard(); }

unsigned long TemporaryFile::discard() noexcept {
    file_.close();
    if (path_.empty()) return 0;
    const DWORD error = removeOwnFile(path_);
    if (error == 0) path_.clear();
    return error;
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

void TemporaryFile::flushAndClose() {
    flush();
    if (const DWORD error = file_.close()) throw writeFailure(reported_, "closing " + shown(path_), error);
}

void TemporaryFile::replace(const std::filesystem::path& target, const std::filesystem::path& backup,
                            const std::function<void()>& between_pieces) {
    if (ReplaceFileW(target.c_str(), path_.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        path_.clear();
        // Whatever stops the emptying, the former content's name goes.
        std::exception_ptr interrupted;
        try {
            emptyInSteps(backup, between_pieces);
        } catch (...) {
            interrupted = std::current_exception();
        }
        if (const DWORD error = removeOwnFile(backup)) {
            throw FileError(reported_, FileError::Kind::copy_left_behind,
                            {.cause = "removing " + shown(backup) + ": " + describeSystemError(error),
                             .kept_backup = shownName(backup)});
        }
        if (interrupted) std::rethrow_exception(interrupted);
        return;
    }
    const DWORD error = GetLastError();
    const std::string step = "putting the new content in place of the file";
    // The target was renamed to the backup name, and the new file could not
    // take its place: the former content goes back under its own name.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && !MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD restore_error = GetLastError();
        FileError::Details details = writeFailure(reported_, step, error).details();
        details.cause += "; putting the former content back failed too (" + describeSystemError(restore_error) +
                         "); it is kept in " + shown(backup);
        details.kept_backup = shownName(backup);
        throw FileError(reported_, FileError::Kind::cannot_write, std::move(details));
    }
    // Otherwise both files still have their own names.
    throw writeFailure(reported_, step, error);
}

void TemporaryFile::moveTo(const std::filesystem::path& target) {
    if (!MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        throw writeFailure(reported_, "renaming " + shown(path_) + " to " + shown(target), GetLastError());
    }
    path_.clear();
}
