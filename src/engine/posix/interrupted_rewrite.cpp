#include "engine/interrupted_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "engine/leftover_name.h"
#include "engine/native_file.h"
#include "engine/posix/rewrite_mark.h"
#include "engine/posix/status_version.h"

namespace {

namespace fs = std::filesystem;

// Removes a new file whose run is dead. Locked first, so that a live run,
// which holds it, keeps it; and checked to be the file that was locked.
void removeIfDead(const fs::path& leftover) {
    const NativeFile fd(::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
    struct stat locked, named;
    if (::fstat(fd.get(), &locked) != 0 || ::lstat(leftover.c_str(), &named) != 0) return;
    if (S_ISREG(locked.st_mode) && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
        ::unlink(leftover.c_str());
    }
}

}  // namespace

void refuseInterruptedRewrite(const fs::path& file) {
    std::error_code error;
    // The backup and the new files lie beside the file that links lead to.
    const fs::path target = fs::canonical(file, error);
    if (error) return;
    const NativeFile fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    const FileVersion owner = versionOf(status);

    const RewriteMarkReading mark = readRewriteMark(fd.get());
    if (mark.backup) {
        if (isBackupOf(*mark.backup, owner)) refuseForBackup(file, *mark.backup);
        // Restored or removed as the refusal told, or copied with another file.
        clearRewriteMark(fd.get());
    }

    std::vector<fs::path> dead_new_files;
    for (fs::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path name = entry->path().filename();
        // Where the file system keeps marks, an unmarked file has no rewrite
        // to finish: a backup of its identity belongs to a file deleted
        // before it, whose number it was given again.
        if (!mark.supported && isBackupOf(entry->path(), owner)) refuseForBackup(file, entry->path());
        if (isLeftoverOf(name, "new", owner)) dead_new_files.push_back(entry->path());
    }
    for (const fs::path& leftover : dead_new_files) removeIfDead(leftover);
}
