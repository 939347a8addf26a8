/*
 * Records in an extended attribute of a file being rewritten where its backup lies, and judges
 * such a record when it is found. The constructor returns only once the mark is synced, so the
 * file may be changed after it and not before; the destructor clears the mark unless it is kept. A
 * mark found there counts only while isBackupOf confirms the backup it names, and refuseForBackup
 * then picks the refusal by the run lock.
 */
#include "engine/posix/rewrite_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/file_version.h"
#include "engine/interrupted_rewrite.h"
#include "engine/leftover_name.h"
#include "engine/posix/run_lock.h"
#include "engine/posix/status_version.h"
#include "engine/posix/write_failure.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* attribute = "user.replace-content.backup";

bool unsupported(int error_number) { return error_number == ENOTSUP || error_number == EOPNOTSUPP; }

}  // namespace

bool isBackupOf(const fs::path& backup, const FileVersion& file) {
    struct stat found;
    return isLeftoverOf(backup.filename(), "backup", file) && ::lstat(backup.c_str(), &found) == 0 &&
           S_ISREG(found.st_mode);
}

void refuseForBackup(const fs::path& reported, const fs::path& backup) {
    // A backup that cannot be opened shows no lock and counts as left by a cut-off run.
    const NativeFile held(::open(backup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (held && heldByLiveRun(held.get())) throw rewriteUnderWay(reported, backup);
    throw rewriteCutOff(reported, backup);
}

RewriteMark::RewriteMark(int fd, const fs::path& backup, const fs::path& reported) {
    const std::string value = backup.native();
    // XATTR_CREATE looks and sets in one step: of two runs marking at once, one gets EEXIST and
    // must judge the other's mark.
    if (::fsetxattr(fd, attribute, value.data(), value.size(), XATTR_CREATE) != 0) {
        if (unsupported(errno)) return;
        if (errno != EEXIST) throw writeFailure(reported, "marking the file as being rewritten", errno);
        // Another run marked it after this one looked: its backup decides.
        struct stat status;
        if (::fstat(fd, &status) != 0) throw writeFailure(reported, "reading the attributes of the file", errno);
        if (const auto other = readRewriteMark(fd).backup; other && isBackupOf(*other, versionOf(status))) {
            refuseForBackup(reported, *other);
        }
        if (::fsetxattr(fd, attribute, value.data(), value.size(), XATTR_REPLACE) != 0) {
            throw writeFailure(reported, "marking the file as being rewritten", errno);
        }
    }
    // A duplicate, because the caller may close its own descriptor before the mark is cleared.
    file_ = NativeFile(::dup(fd));
    if (!file_) {
        const int error_number = errno;
        clearRewriteMark(fd);
        throw writeFailure(reported, "marking the file as being rewritten", error_number);
    }
    // The mark is on disk before the file is emptied.
    if (::fsync(fd) != 0) {
        const int error_number = errno;
        clearRewriteMark(fd);
        throw writeFailure(reported, "syncing the file's mark", error_number);
    }
}

RewriteMark::~RewriteMark() {
    if (file_ && !kept_) clearRewriteMark(file_.get());
}

RewriteMarkReading readRewriteMark(int fd) {
    std::string value(4096, '\0');
    for (;;) {
        const ssize_t got = ::fgetxattr(fd, attribute, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return {.supported = true, .backup = fs::path(value)};
        }
        // The buffer grows from 4096 to 16384 to 65536 bytes; a value too long even for that is
        // reported as no backup, with marks supported.
        if (errno == ERANGE && value.size() < (1 << 16)) {
            value.resize(value.size() * 4);
            continue;
        }
        return {.supported = !unsupported(errno), .backup = std::nullopt};
    }
}

void clearRewriteMark(int fd) noexcept { ::fremovexattr(fd, attribute); }
