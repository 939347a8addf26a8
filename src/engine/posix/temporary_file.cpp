#include "engine/posix/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "engine/leftover_name.h"
#include "engine/posix/released_in_steps.h"
#include "engine/posix/run_lock.h"
#include "engine/posix/write_failure.h"

namespace {

namespace fs = std::filesystem;

constexpr int attempts = 100;

std::string randomSuffix(std::mt19937& generator) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix) c = letters[pick(generator)];
    return suffix;
}

// What an unnamed file is refused with where the system or the file system lacks it.
bool lacksUnnamedFiles(int error_number) {
    return error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL;
}

// Gives the unnamed file `fd` the name `path`: through /proc, else through
// AT_EMPTY_PATH, which needs a privilege. 0 or errno.
int link(int fd, const fs::path& path) {
    const std::string proc_path = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return errno;
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Moves `from` to `to`, which must not exist yet: where the file system
// cannot refuse to replace in the rename itself, by a second link; where it
// has no links either, after a look. 0 or errno.
int move(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0 ? 0 : errno;
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    struct stat status;
    if (::lstat(to.c_str(), &status) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

TemporaryFile::TemporaryFile(const fs::path& reported, const fs::path& beside, std::string_view kind,
                             const FileVersion& owner)
    : folder_(beside.has_parent_path() ? beside.parent_path() : "."),
      beside_(beside),
      owner_(owner),
      kind_(kind),
      reported_(reported) {
    constexpr mode_t mode = 0600;
    const int unnamed = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        fd_ = NativeFile(unnamed);
        holdLock();
        return;
    }
    if (!lacksUnnamedFiles(errno)) {
        throw writeFailure(reported_, "creating a temporary file in " + folder_.string(), errno);
    }
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        path_ = folder_ / (leftoverStem(beside_, "new", owner_) + randomSuffix(generator));
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            fd_ = NativeFile(fd);
            holdLock();
            // Another run may have found it unlocked, before the lock, and removed it.
            struct stat status;
            if (::fstat(fd_.get(), &status) == 0 && status.st_nlink > 0) return;
            fd_.close();
            lock_.close();
            errno = EEXIST;
        }
        if (errno != EEXIST || attempt == attempts) {
            const int error_number = errno;
            path_.clear();
            throw writeFailure(reported_, "creating a temporary file in " + folder_.string(), error_number);
        }
    }
}

TemporaryFile::~TemporaryFile() {
    fd_.close();
    if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
}

// Through a handle of its own, which outlives the close that shows a late
// write error: the lock then lasts until the file is renamed or removed.
void TemporaryFile::holdLock() {
    lock_ = NativeFile(::dup(fd_.get()));
    if (!lock_ || !lockForRun(lock_.get())) {
        const int error_number = errno;
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
        throw writeFailure(reported_, "locking a temporary file in " + folder_.string(), error_number);
    }
}

void TemporaryFile::sync() {
    if (::fsync(fd_.get()) != 0) {
        throw writeFailure(reported_, "syncing " + (path_.empty() ? "the new file" : path_.string()), errno);
    }
}

void TemporaryFile::name() {
    if (!path_.empty() && kind_ == "new") return;
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        const fs::path named = folder_ / (leftoverStem(beside_, kind_, owner_) + randomSuffix(generator));
        // A file named from the start moves to its final name, an unnamed one gets it.
        const int error_number = path_.empty() ? link(fd_.get(), named) : move(path_, named);
        if (error_number == 0) {
            path_ = named;
            return;
        }
        if (error_number != EEXIST || attempt == attempts) {
            throw writeFailure(reported_, "giving the new file the name " + named.string(), error_number);
        }
    }
}

void TemporaryFile::close() {
    if (const int error_number = fd_.close()) {
        throw writeFailure(reported_, "closing " + (path_.empty() ? "the new file" : path_.string()), error_number);
    }
}

void TemporaryFile::renameOver(const fs::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        throw writeFailure(reported_, "renaming " + path_.string() + " over " + target.string(), errno);
    }
    path_.clear();
    lock_.close();
}

std::optional<FileError::LeftBehind> TemporaryFile::removeName(FileError::LeftBehind::Holding holds) {
    if (path_.empty() || ::unlink(path_.c_str()) == 0 || errno == ENOENT) {
        path_.clear();
        return std::nullopt;
    }
    const int error_number = errno;
    kept_ = true;
    struct stat status {};
    if (::lstat(path_.c_str(), &status) != 0) status.st_size = 0;
    return FileError::LeftBehind{.file = path_,
                                 .size = static_cast<std::uint64_t>(status.st_size),
                                 .holds = holds,
                                 .cause = "removing " + path_.string() + ": " + std::strerror(error_number)};
}

void TemporaryFile::release(const std::function<void()>& between_pieces) { releaseInSteps(fd_, between_pieces); }
