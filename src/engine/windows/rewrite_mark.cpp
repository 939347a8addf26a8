/*
 * Records in a named stream of the file which backup belongs to a rewrite in progress. The
 * constructor creates the stream and the destructor deletes it unless the mark is kept. A mark
 * found already there is judged by the backup it names: one that still exists and matches the file
 * leads to a refusal, otherwise the mark is cleared and creation tried once more. Where the volume
 * has no named streams, nothing is marked and readers learn that through supported.
 */
#include "engine/windows/rewrite_mark.h"

#include <windows.h>

#include <string>

#include "engine/interrupted_rewrite.h"
#include "engine/leftover_name.h"
#include "engine/native_file.h"
#include "engine/windows/system_error.h"
#include "engine/windows/system_path.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t longest_mark = 32768;

// The colon separates file and stream: \\?\C:\a.txt becomes \\?\C:\a.txt:replace-content.backup.
fs::path streamOf(const fs::path& target) {
    std::wstring name = target.native();
    name += L":replace-content.backup";
    return name;
}

// Asks through the open handle, so the answer concerns the volume that holds the file. A failed
// query counts as no streams.
bool volumeKeepsStreams(HANDLE file) {
    DWORD flags = 0;
    return GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
           (flags & FILE_NAMED_STREAMS);
}

// What a volume answers for a stream it cannot keep after all.
bool refusesStreams(DWORD error) {
    return error == ERROR_INVALID_NAME || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER ||
           error == ERROR_INVALID_FUNCTION;
}

}  // namespace

RewriteMark::RewriteMark(void* file, const fs::path& target, const fs::path& backup, const FileVersion& owner,
                         const fs::path& reported) {
    if (!volumeKeepsStreams(file)) return;
    const std::wstring& value = backup.native();
    const std::string step = "marking the file as being rewritten";
    for (int attempt = 0;; ++attempt) {
        // CREATE_NEW lets just one run create the stream, and share mode 0 keeps others from
        // opening it while it is written.
        const NativeFile stream(
            CreateFileW(streamOf(target).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (stream) {
            target_ = target;
            DWORD written = 0;
            const auto size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
            if (!WriteFile(stream.get(), value.data(), size, &written, nullptr) || written != size ||
                !FlushFileBuffers(stream.get())) {
                const DWORD error = GetLastError();
                clearRewriteMark(target);
                throw writeFailure(reported, step, error);
            }
            return;
        }
        const DWORD error = GetLastError();
        // The object stays unmarked, with target_ empty, so the destructor has nothing to clear.
        if (refusesStreams(error)) return;
        // Only an existing mark on the first attempt is worth a second one; finding it again after
        // clearing is an error.
        if (error != ERROR_FILE_EXISTS || attempt > 0) throw writeFailure(reported, step, error);
        // Another run marked it after this one looked: its backup decides.
        if (const auto other = readRewriteMark(file, target).backup; other && isBackupOf(*other, owner)) {
            refuseForBackup(reported, *other);
        }
        clearRewriteMark(target);
    }
}

RewriteMark::~RewriteMark() {
    if (!target_.empty() && !kept_) clearRewriteMark(target_);
}

RewriteMarkReading readRewriteMark(void* file, const fs::path& target) {
    if (!volumeKeepsStreams(file)) return {.supported = false, .backup = std::nullopt};
    const NativeFile stream(
        CreateFileW(streamOf(target).c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, 0, nullptr));
    // A missing stream means that marks work here and none is set. Any other error reports marks
    // as unsupported, which sends refuseInterruptedRewrite on to search the folder.
    if (!stream) return {.supported = GetLastError() == ERROR_FILE_NOT_FOUND, .backup = std::nullopt};
    std::wstring value(longest_mark, L'\0');
    DWORD got = 0;
    if (!ReadFile(stream.get(), value.data(), static_cast<DWORD>(value.size() * sizeof(wchar_t)), &got, nullptr)) {
        return {};
    }
    // ReadFile counts bytes, and a wchar_t has two here: 40 bytes read leave 20 characters.
    value.resize(got / sizeof(wchar_t));
    return {.supported = true, .backup = fs::path(value)};
}

void clearRewriteMark(const fs::path& target) noexcept { DeleteFileW(streamOf(target).c_str()); }

bool isBackupOf(const fs::path& backup, const FileVersion& file) {
    if (!isLeftoverOf(backup.filename(), "backup", file)) return false;
    const DWORD attributes = GetFileAttributesW(backup.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void refuseForBackup(const fs::path& reported, const fs::path& backup) {
    const NativeFile opened(CreateFileW(backup.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING, 0, nullptr));
    // Opening fails with a sharing violation while another handle holds the backup unshared; any
    // other outcome, even a backup gone meanwhile, counts as cut off.
    const bool held = !opened && GetLastError() == ERROR_SHARING_VIOLATION;
    throw held ? rewriteUnderWay(reported, shownName(backup)) : rewriteCutOff(reported, shownName(backup));
}
