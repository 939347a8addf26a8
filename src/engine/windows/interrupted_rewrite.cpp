#include "engine/interrupted_rewrite.h"

#include <windows.h>

#include <string>

#include "engine/file_version.h"
#include "engine/native_file.h"
#include "engine/windows/rewrite_mark.h"
#include "engine/windows/system_path.h"

namespace fs = std::filesystem;

void refuseInterruptedRewrite(const fs::path& file) {
    const fs::path named = wholeName(file);
    const NativeFile found(CreateFileW(named.c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!found) return;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(found.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return;
    }
    const FileVersion owner = versionOf(found, file);
    // The backup lies beside the file that links lead to, as its folder spells it.
    DWORD error = 0;
    const fs::path target = finalName(found.get(), named, error);
    if (target.empty()) return;

    const RewriteMarkReading mark = readRewriteMark(found.get(), target);
    if (mark.backup) {
        if (isBackupOf(*mark.backup, owner)) refuseForBackup(file, *mark.backup);
        // Restored or removed as the refusal told, or copied with another file.
        clearRewriteMark(target);
    }
    if (mark.supported) return;

    // Where the volume keeps no marks, a backup of the file's identity beside it.
    std::wstring pattern = target.parent_path().native();
    pattern += L"\\.*";
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    struct SearchEnd {
        HANDLE search;
        ~SearchEnd() { FindClose(search); }
    } const search_end{search};
    do {
        const fs::path backup = target.parent_path() / entry.cFileName;
        if (isBackupOf(backup, owner)) refuseForBackup(file, backup);
    } while (FindNextFileW(search, &entry));
}
