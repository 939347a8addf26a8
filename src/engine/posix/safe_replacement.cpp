#include "engine/safe_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <cerrno>
#include <string>
#include <system_error>

#include "engine/content_digest.h"
#include "engine/file_error.h"
#include "engine/progress.h"
#include "engine/sudden_end.h"
#include "engine/temporary_file.h"
#include "engine/written_content.h"
#include "engine/posix/extended_attributes.h"
#include "engine/posix/released_in_steps.h"
#include "engine/posix/rewrite_mark.h"
#include "engine/posix/status_version.h"
#include "engine/posix/write_failure.h"

namespace {

namespace fs = std::filesystem;
using Holding = FileError::LeftBehind::Holding;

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

constexpr std::size_t copy_piece_size = 64 * 1024;

// Copies all of `from`, read from its start, to `to`, through `buffer`, with
// `between_pieces` called after each report's worth of bytes.
void copyAll(int from, const SafeReplacement::Sink& to, std::string& buffer, const fs::path& reported,
             const fs::path& from_name, const std::function<void()>& between_pieces) {
    off_t offset = 0;
    off_t reported_at = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw writeFailure(reported, "reading " + from_name.string(), errno);
        }
        if (got == 0) return;
        to(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        offset += got;
        if (offset - reported_at >= static_cast<off_t>(bytes_between_reports)) {
            reported_at = offset;
            between_pieces();
        }
    }
}

// The ContentDigest of the first `most` bytes of `fd` (fewer where it ends sooner).
std::uint64_t digestOf(int fd, std::uint64_t most, std::string& buffer, const fs::path& reported,
                       const fs::path& name) {
    ContentDigest digest;
    for (std::uint64_t offset = 0; offset < most;) {
        const ssize_t got = ::pread(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), most - offset),
                                    static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw writeFailure(reported, "reading " + name.string() + " again", errno);
        }
        if (got == 0) break;
        digest.add(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        offset += static_cast<std::uint64_t>(got);
    }
    return digest.value();
}

// 0 or errno.
int syncFolder(const fs::path& folder) {
    const NativeFile fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return errno;
    // Some file systems cannot sync a folder, and say so with EINVAL.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return errno;
    return 0;
}

// `failure` as it is, or, when `left` is set, with the file it leaves behind named.
[[noreturn]] void rethrowLeaving(const std::exception_ptr& failure, const fs::path& file,
                                 const std::optional<FileError::LeftBehind>& left) {
    if (!left) std::rethrow_exception(failure);
    throw FileError::amended(failure, file, left->cause, {}, left);
}

}  // namespace

// A new file beside the target that takes over its permissions, owner, group
// and extended attributes (ACL among them) and is renamed over it; else a
// rewrite in place behind a backup copy.
struct SafeReplacement::Impl {
    Impl(const fs::path& file, const std::optional<FileVersion>& version_read);
    // False, with the target untouched, when the new file cannot take over
    // the target's owner, group or an extended attribute.
    bool replaceByRename(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place);
    bool takesOverOwnerAndAttributes(int fd) const;
    void rewriteInPlace(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place);
    // Throws FileError (changed_by_another_program) unless the name still
    // reaches the version expected, its bytes too where they were digested.
    void checkUnchanged() const;
    void checkContent() const;
    // Throws FileError (changed_during_rewrite), the backup kept, unless the
    // file holds just the `size` bytes written, whose digest is `digest`.
    void checkRewritten(int reader, std::uint64_t size, std::uint64_t digest, TemporaryFile& backup) const;
    void writeTo(int fd, const fs::path& name, const Producer& produce) const;
    void restore(int backup_fd, std::string& buffer);
    std::string targetName() const;

    fs::path file_;         // as the user named it, for the errors
    fs::path target_;       // the regular file behind any links
    NativeFile writable_;   // open for writing
    struct stat original_;  // as opened for writing
    FileVersion expected_;  // the version read, else the one opened
};

SafeReplacement::SafeReplacement(const fs::path& file, const std::optional<FileVersion>& version_read)
    : impl_(std::make_unique<Impl>(file, version_read)) {}

SafeReplacement::~SafeReplacement() = default;

SafeReplacement::Impl::Impl(const fs::path& file, const std::optional<FileVersion>& version_read)
    : file_(file), target_(resolveLinks(file)) {
    // Non-blocking, so that a FIFO put in the file's place cannot hang the write.
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT && version_read) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "opening " + targetName() + " for writing", errno);
    }
    writable_ = NativeFile(fd);
    if (::fstat(fd, &original_) != 0) throw writeFailure(file_, "reading the attributes of " + targetName(), errno);
    if (!S_ISREG(original_.st_mode)) {
        throw FileError(file_, FileError::Kind::cannot_write, {.cause = targetName() + " is not a regular file"});
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    expected_ = version_read.value_or(versionOf(original_));
    checkVersion(expected_, versionOf(original_), file_);
}

void SafeReplacement::Impl::checkUnchanged() const {
    checkContent();
    struct stat status;
    if (::lstat(target_.c_str(), &status) != 0) {
        if (errno == ENOENT) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "reading the attributes of " + targetName(), errno);
    }
    if (!S_ISREG(status.st_mode)) throw changedMeanwhile(file_, "another file has taken its name");
    checkVersion(expected_, versionOf(status), file_);
}

// Read before the times are looked at, so that a change while it is read
// still shows in them where the clock moves.
void SafeReplacement::Impl::checkContent() const {
    if (!expected_.content) return;
    const NativeFile reader(::open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!reader) {
        if (errno == ENOENT) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "reading " + targetName() + " again", errno);
    }
    struct stat status;
    if (::fstat(reader.get(), &status) != 0) {
        throw writeFailure(file_, "reading the attributes of " + targetName(), errno);
    }
    if (!S_ISREG(status.st_mode)) throw changedMeanwhile(file_, "another file has taken its name");
    std::string buffer(copy_piece_size, '\0');
    if (digestOf(reader.get(), expected_.size, buffer, file_, target_) != *expected_.content) {
        throw changedMeanwhile(file_, "its content has changed");
    }
}

std::string SafeReplacement::leadingBytes(std::size_t count) const {
    const NativeFile fd(::open(impl_->target_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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
    const bool hard_linked = impl_->original_.st_nlink > 1;
    if (hard_linked || !impl_->replaceByRename(produce, between_pieces, in_place)) {
        impl_->rewriteInPlace(produce, between_pieces, in_place);
    }
}

bool SafeReplacement::Impl::replaceByRename(const Producer& produce, const BetweenPieces& between_pieces,
                                            const InPlace& in_place) {
    TemporaryFile temporary(file_, target_, "new", versionOf(original_));
    const WholeOnSuddenEnd on_sudden_end([&] { temporary.remove(Holding::new_content); });
    // Before any content: what the new file cannot take over stays only with
    // the file itself, so that case is left to the rewrite in place.
    if (!takesOverOwnerAndAttributes(temporary.handle())) return false;
    try {
        writeTo(temporary.handle(), "the new file", produce);
        // After the write and fchown, which clear the set-user-ID and set-group-ID bits.
        if (::fchmod(temporary.handle(), original_.st_mode & 07777) != 0) {
            throw writeFailure(file_, "setting the permissions of the new file", errno);
        }
        between_pieces();
        temporary.sync();
        between_pieces();
        // Named only now: from here to the rename is the one moment in which
        // a death would leave it behind.
        temporary.name("new");
        temporary.endWriting();
        // Nothing locks the name against other programs: their change is lost
        // only if it falls between this check and the rename.
        checkUnchanged();
        temporary.replace(target_, writable_);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        rethrowLeaving(failure, file_, temporary.remove(Holding::new_content));
    }
    in_place();
    // The new content is in place and on disk; a folder that cannot be synced
    // at worst shows the former name after a crash, so it fails nothing now.
    syncFolder(folderOf(target_));
    // The former content, replaced and now without a name.
    releaseInSteps(writable_, between_pieces);
    return true;
}

bool SafeReplacement::Impl::takesOverOwnerAndAttributes(int fd) const {
    return ::fchown(fd, original_.st_uid, original_.st_gid) == 0 &&
           copyExtendedAttributes(writable_.get(), fd);
}

void SafeReplacement::Impl::rewriteInPlace(const Producer& produce, const BetweenPieces& between_pieces,
                                           const InPlace& in_place) {
    WrittenContent written(produce);
    const Producer produce_digested = [&](const Sink& sink) { written.produce(sink); };

    // Taken now, so that putting the former content back needs no more memory.
    std::string buffer(copy_piece_size, '\0');

    const NativeFile reader(::open(target_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!reader) {
        if (errno == ENOENT) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "reading " + targetName() + " for a backup copy", errno);
    }
    // The backup gets its name only once it is whole and on disk: a backup
    // found beside the file then always holds its whole former content.
    // Unfinished, it is named (where it must be) as a new file, which a later
    // run removes should this one die.
    TemporaryFile backup(file_, target_, "new", versionOf(original_));
    // From the file's first change until its new content is whole and on disk.
    bool torn = false;
    const WholeOnSuddenEnd on_sudden_end([&] {
        try {
            if (torn) restore(backup.handle(), buffer);
        } catch (...) {
            return;  // the backup, the only whole copy, stays
        }
        backup.remove(Holding::former_content);
    });
    try {
        // Of the version read, and that is still the file's.
        checkVersion(expected_, versionOf(reader, file_), file_);
        // Written and synced like new content, so that neither holds the program long.
        writeTo(backup.handle(), "the backup copy", [&](const Sink& sink) {
            copyAll(reader.get(), sink, buffer, file_, target_, between_pieces);
        });
        backup.sync();
        // The last stop point before the file is changed: a stop asked during
        // the copy leaves the file untouched, and the backup, still unnamed, goes.
        between_pieces();
        checkUnchanged();
        checkVersion(expected_, versionOf(writable_, file_), file_);
        // Named, and the file marked, with no turn of the loop between: a
        // backup beside a file that bears no mark is then never one it needs.
        backup.name("backup");
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        rethrowLeaving(failure, file_, backup.remove(Holding::former_content));
    }
    // Marked only now, after the last look at its version, which the mark changes.
    std::optional<RewriteMark> mark;
    try {
        mark.emplace(writable_.get(), fs::absolute(backup.path()), file_);
        if (const int error_number = syncFolder(folderOf(target_))) {
            throw writeFailure(file_, "syncing the folder of " + backup.path().string(), error_number);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        rethrowLeaving(failure, file_, backup.remove(Holding::former_content));
    }

    try {
        torn = true;
        // Set to its new size rather than emptied: what another program
        // appends meanwhile then lands after the new content, where it is
        // neither overwritten nor cut off, and the check below finds it.
        if (::ftruncate(writable_.get(), static_cast<off_t>(written.size())) != 0) {
            throw writeFailure(file_, "setting the size of " + target_.string(), errno);
        }
        writeTo(writable_.get(), target_, produce_digested);
        between_pieces();
        if (::fsync(writable_.get()) != 0) throw writeFailure(file_, "syncing " + target_.string(), errno);
        if (const int error_number = writable_.close()) {
            throw writeFailure(file_, "closing " + target_.string(), error_number);
        }
        torn = false;
    } catch (...) {
        // Whatever stopped the write, the former content goes back in place.
        const std::exception_ptr failure = std::current_exception();
        try {
            restore(backup.handle(), buffer);
        } catch (...) {
            // The backup is then the only whole copy: it stays, whatever the failure.
            const fs::path kept = backup.keep();
            mark->keep();
            const std::string restore_cause = FileError::of(std::current_exception(), file_).details().cause;
            throw FileError::amended(failure, file_,
                                     "putting the former content back failed too (" + restore_cause +
                                         "); it is kept in " + kept.string(),
                                     kept);
        }
        rethrowLeaving(failure, file_, backup.remove(Holding::former_content));
    }
    in_place();
    checkRewritten(reader.get(), written.size(), written.digest(), backup);
    // The new content is on disk: the backup copy is no longer needed.
    if (const std::optional<FileError::LeftBehind> left = backup.remove(Holding::former_content)) {
        backup.release(between_pieces);
        throw FileError(file_, FileError::Kind::copy_left_behind,
                        {.cause = left->cause, .kept_backup = left->file, .left_behind = left});
    }
    backup.release(between_pieces);
}

void SafeReplacement::Impl::checkRewritten(int reader, std::uint64_t size, std::uint64_t digest,
                                           TemporaryFile& backup) const {
    struct stat status;
    if (::fstat(reader, &status) != 0) {
        throw writeFailure(file_, "reading the attributes of " + targetName(), errno);
    }
    const auto now = static_cast<std::uint64_t>(status.st_size);
    std::string buffer(copy_piece_size, '\0');
    const bool written_whole = now >= size && digestOf(reader, size, buffer, file_, target_) == digest;
    if (written_whole && now == size) return;
    throw changedDuringRewrite(file_, size, now, written_whole, backup.keep());
}

// The disk starts on each piece as soon as it is written, and the piece
// before it is waited for, so no wait is long. That hands the data to the
// disk without making it durable: a sync still flushes all the disk took
// since the last one (0.55 s for 1 GiB on a virtual disk). So the data is
// synced every 64 MiB too, and the sync after the write has little left.
void SafeReplacement::Impl::writeTo(int fd, const fs::path& name, const Producer& produce) const {
    constexpr off_t write_back_piece = 8 * 1024 * 1024;
    constexpr off_t sync_piece = 64 * 1024 * 1024;
    off_t written = 0;
    off_t started = 0;       // where the piece not yet handed to the disk begins
    off_t previous = -1;     // where the piece handed over before it begins
    off_t synced = 0;
    produce([&](std::string_view bytes) {
        writeAll(fd, bytes, file_, name.string());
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
void SafeReplacement::Impl::restore(int backup_fd, std::string& buffer) {
    if (!writable_) {
        writable_ = NativeFile(::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (!writable_) throw writeFailure(file_, "opening " + target_.string() + " again", errno);
    }
    if (::ftruncate(writable_.get(), 0) != 0 || ::lseek(writable_.get(), 0, SEEK_SET) != 0) {
        throw writeFailure(file_, "emptying " + target_.string() + " again", errno);
    }
    copyAll(
        backup_fd, [&](std::string_view bytes) { writeAll(writable_.get(), bytes, file_, target_.string()); }, buffer, file_,
        "the backup copy", [] {});
    if (::fsync(writable_.get()) != 0) throw writeFailure(file_, "syncing " + target_.string(), errno);
    if (const int error_number = writable_.close()) {
        throw writeFailure(file_, "closing " + target_.string(), error_number);
    }
}

std::string SafeReplacement::Impl::targetName() const {
    return target_ == file_ ? std::string("the file") : "the link's target " + target_.string();
}
