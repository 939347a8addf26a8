#include "safe_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <cerrno>
#include <string>
#include <system_error>

#include "extended_attributes.h"
#include "released_in_steps.h"
#include "status_version.h"
#include "temporary_file.h"
#include "engine/write_failure.h"

namespace {

namespace fs = std::filesystem;

constexpr int max_link_hops = 40;

fs::path resolveLinks(const fs::path& file) {
    fs::path path = file;
    for (int hops = 0;; ++hops) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
        if (hops == max_link_hops) throw writeFailure(file, "following the link " + path.string(), ELOOP);
        std::error_code error;
        const fs::path link = fs::read_symlink(path, error);
        if (error) throw writeFailure(file, "reading the link " + path.string(), error.value());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
}

fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

void writeAll(int fd, std::string_view bytes, const fs::path& reported, const fs::path& name) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1 << 30));
        if (written < 0) {
            if (errno == EINTR) continue;
            throw writeFailure(reported, "writing " + name.string(), errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

constexpr std::size_t copy_piece_size = 64 * 1024;

// Copies all of `from`, read from its start, to where `to` stands, through `buffer`.
void copyAll(int from, int to, std::string& buffer, const fs::path& reported, const fs::path& from_name,
             const fs::path& to_name) {
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw writeFailure(reported, "reading " + from_name.string(), errno);
        }
        if (got == 0) return;
        writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)), reported, to_name);
        offset += got;
    }
}

FileError changedMeanwhile(const fs::path& file, const std::string& how) {
    return FileError(file, FileError::Kind::changed_by_another_program, {.cause = how});
}

// What tells `now` from `expected`, or null when nothing does.
const char* differenceFrom(const FileVersion& expected, const FileVersion& now) {
    if (now.device != expected.device || now.file_id != expected.file_id || now.file_id_high != expected.file_id_high) {
        return "another file has taken its name";
    }
    if (now.size != expected.size) return "its size has changed";
    if (now.modified != expected.modified) return "its modification time has changed";
    return nullptr;
}

// 0 or errno.
int syncFolder(const fs::path& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return errno;
    // Some file systems cannot sync a folder, and say so with EINVAL.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
    return 0;
}

}  // namespace

SafeReplacement::SafeReplacement(const fs::path& file, const std::optional<FileVersion>& version_read)
    : file_(file), target_(resolveLinks(file)) {
    // Non-blocking, so that a FIFO put in the file's place cannot hang the write.
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT && version_read) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "opening " + targetName() + " for writing", errno);
    }
    writable_ = FileDescriptor(fd);
    if (::fstat(fd, &original_) != 0) throw writeFailure(file_, "reading the attributes of " + targetName(), errno);
    if (!S_ISREG(original_.st_mode)) {
        throw FileError(file_, FileError::Kind::cannot_write, {.cause = targetName() + " is not a regular file"});
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    expected_ = version_read.value_or(versionOf(original_));
    if (const char* difference = differenceFrom(expected_, versionOf(original_))) throw changedMeanwhile(file_, difference);
}

void SafeReplacement::checkUnchanged() const {
    struct stat status;
    if (::lstat(target_.c_str(), &status) != 0) {
        if (errno == ENOENT) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "reading the attributes of " + targetName(), errno);
    }
    if (!S_ISREG(status.st_mode)) throw changedMeanwhile(file_, "another file has taken its name");
    if (const char* difference = differenceFrom(expected_, versionOf(status))) throw changedMeanwhile(file_, difference);
}

std::string SafeReplacement::leadingBytes(std::size_t count) const {
    const FileDescriptor fd(::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return {};
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t part = ::pread(fd.get(), bytes.data() + got, count - got, static_cast<off_t>(got));
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) break;
        got += static_cast<std::size_t>(part);
    }
    bytes.resize(got);
    return bytes;
}

void SafeReplacement::write(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place) {
    const bool hard_linked = original_.st_nlink > 1;
    if (hard_linked || !replaceByRename(produce, between_pieces, in_place)) {
        rewriteInPlace(produce, between_pieces, in_place);
    }
}

bool SafeReplacement::replaceByRename(const Producer& produce, const BetweenPieces& between_pieces,
                                      const InPlace& in_place) {
    TemporaryFile temporary(file_, target_, "new", 0600);
    // Before any content: what the new file cannot take over stays only with
    // the file itself, so that case is left to the rewrite in place.
    if (!takesOverOwnerAndAttributes(temporary.fd())) return false;
    try {
        writeTo(temporary.fd(), "the new file", produce);
        // After the write and fchown, which clear the set-user-ID and set-group-ID bits.
        if (::fchmod(temporary.fd(), original_.st_mode & 07777) != 0) {
            throw writeFailure(file_, "setting the permissions of the new file", errno);
        }
        between_pieces();
        temporary.sync();
        between_pieces();
        // Named only now: from here to the rename is the one moment in which
        // a death would leave it behind.
        temporary.name();
        temporary.close();
        // Nothing locks the name against other programs: their change is lost
        // only if it falls between this check and the rename.
        checkUnchanged();
        temporary.renameOver(target_);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        rethrowWith(failure, file_, temporary.removeName(FileError::LeftBehind::Holding::new_content));
    }
    in_place();
    // The new content is in place and on disk; a folder that cannot be synced
    // at worst shows the former name after a crash, so it fails nothing now.
    syncFolder(folderOf(target_));
    // The former content, replaced and now without a name.
    releaseInSteps(writable_, between_pieces);
    return true;
}

bool SafeReplacement::takesOverOwnerAndAttributes(int fd) const {
    return ::fchown(fd, original_.st_uid, original_.st_gid) == 0 &&
           copyExtendedAttributes(writable_.get(), fd);
}

void SafeReplacement::rewriteInPlace(const Producer& produce, const BetweenPieces& between_pieces,
                                     const InPlace& in_place) {
    // A dry run finds a character the encoding lacks before the file changes.
    produce([](std::string_view) {});

    // Taken now, so that putting the former content back needs no more memory.
    std::string buffer(copy_piece_size, '\0');

    const FileDescriptor reader(::open(target_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!reader) throw writeFailure(file_, "reading " + targetName() + " for a backup copy", errno);
    // The backup gets its name only once it is whole and on disk: a backup
    // found beside the file then always holds its whole former content.
    TemporaryFile backup(file_, target_, "backup", 0600);
    const auto former_content = FileError::LeftBehind::Holding::former_content;
    try {
        // Of the version read, and that is still the file's.
        if (const char* difference = differenceFrom(expected_, versionOf(reader, file_))) {
            throw changedMeanwhile(file_, difference);
        }
        copyAll(reader.get(), backup.fd(), buffer, file_, target_, "the backup copy");
        backup.sync();
        backup.name();
        if (const int error_number = syncFolder(folderOf(target_))) {
            throw writeFailure(file_, "syncing the folder of " + backup.path().string(), error_number);
        }
        checkUnchanged();
        if (const char* difference = differenceFrom(expected_, versionOf(writable_, file_))) {
            throw changedMeanwhile(file_, difference);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        rethrowWith(failure, file_, backup.removeName(former_content));
    }

    try {
        if (::ftruncate(writable_.get(), 0) != 0) throw writeFailure(file_, "emptying " + target_.string(), errno);
        writeTo(writable_.get(), target_, produce);
        between_pieces();
        if (::fsync(writable_.get()) != 0) throw writeFailure(file_, "syncing " + target_.string(), errno);
        if (const int error_number = writable_.close()) {
            throw writeFailure(file_, "closing " + target_.string(), error_number);
        }
    } catch (...) {
        // Whatever stopped the write, the former content goes back in place.
        const std::exception_ptr failure = std::current_exception();
        try {
            restore(backup.fd(), buffer);
        } catch (...) {
            // The backup is then the only whole copy: it stays, whatever the failure.
            backup.keep();
            throw keptInBackup(failure, std::current_exception(), backup.path());
        }
        rethrowWith(failure, file_, backup.removeName(former_content));
    }
    in_place();
    // The new content is on disk: the backup copy is no longer needed.
    if (const std::optional<Leftover> left = backup.removeName(former_content)) {
        backup.release(between_pieces);
        throw FileError(file_, FileError::Kind::copy_left_behind,
                        {.cause = left->cause, .kept_backup = left->file.file, .left_behind = left->file});
    }
    backup.release(between_pieces);
}

FileError SafeReplacement::keptInBackup(const std::exception_ptr& failure, const std::exception_ptr& restore_failure,
                                        const fs::path& backup) const {
    FileError::Details details = FileError::of(failure, file_).details();
    const std::string restore_cause = FileError::of(restore_failure, file_).details().cause;
    details.cause += "; putting the former content back failed too (" + restore_cause + "); it is kept in " +
                     backup.string();
    details.kept_backup = backup;
    return FileError(file_, FileError::Kind::cannot_write, std::move(details));
}

// The disk starts on each piece as soon as it is written, and the piece
// before it is waited for, so no wait is long. That hands the data to the
// disk without making it durable: a sync still flushes all the disk took
// since the last one (0.55 s for 1 GiB on a virtual disk). So the data is
// synced every 64 MiB too, and the sync after the write has little left.
void SafeReplacement::writeTo(int fd, const fs::path& name, const Producer& produce) const {
    constexpr off_t write_back_piece = 8 * 1024 * 1024;
    constexpr off_t sync_piece = 64 * 1024 * 1024;
    off_t written = 0;
    off_t started = 0;       // where the piece not yet handed to the disk begins
    off_t previous = -1;     // where the piece handed over before it begins
    off_t synced = 0;
    produce([&](std::string_view bytes) {
        writeAll(fd, bytes, file_, name);
        written += static_cast<off_t>(bytes.size());
        if (written - started < write_back_piece) return;
        ::sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);
        if (previous >= 0) {
            ::sync_file_range(fd, previous, started - previous,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        }
        previous = started;
        started = written;
        // A failure is reported once: the sync that sees it must throw.
        if (written - synced >= sync_piece) {
            if (::fdatasync(fd) != 0) throw writeFailure(file_, "syncing " + name.string(), errno);
            synced = written;
        }
    });
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}

// Through the descriptor that was written, so that the former content goes
// back into the very file even if its name has been taken meanwhile; by name
// only when that descriptor is closed already.
void SafeReplacement::restore(int backup_fd, std::string& buffer) {
    if (!writable_) {
        writable_ = FileDescriptor(::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (!writable_) throw writeFailure(file_, "opening " + target_.string() + " again", errno);
    }
    if (::ftruncate(writable_.get(), 0) != 0 || ::lseek(writable_.get(), 0, SEEK_SET) != 0) {
        throw writeFailure(file_, "emptying " + target_.string() + " again", errno);
    }
    copyAll(backup_fd, writable_.get(), buffer, file_, "the backup copy", target_);
    if (::fsync(writable_.get()) != 0) throw writeFailure(file_, "syncing " + target_.string(), errno);
    if (const int error_number = writable_.close()) {
        throw writeFailure(file_, "closing " + target_.string(), error_number);
    }
}

std::string SafeReplacement::targetName() const {
    return target_ == file_ ? std::string("the file") : "the link's target " + target_.string();
}
