#include "engine/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Unnamed (O_TMPFILE) where the file system allows it, else named from the
// start; locked for its run (engine/posix/run_lock.h) until it is renamed or
// closed for good, so that a later run on the owner removes it only once its
// run is dead.
struct TemporaryFile::State {
    // Through a handle of its own, which outlives the close that shows a late
    // write error: the lock then lasts until the file is renamed or removed.
    void holdLock();
    std::string shownName() const { return path.empty() ? std::string("the new file") : path.string(); }

    fs::path reported;
    fs::path beside;
    fs::path folder;
    FileVersion owner;
    std::string unfinished_kind;  // its name's while it is named from the start
    fs::path path{};
    NativeFile fd{};
    NativeFile lock{};  // the same open file, holding the lock
    bool kept = false;
};

TemporaryFile::TemporaryFile(const fs::path& reported, const fs::path& beside, std::string_view kind,
                             const FileVersion& owner)
    : state_(std::make_unique<State>(State{.reported = reported,
                                           .beside = beside,
                                           .folder = beside.has_parent_path() ? beside.parent_path() : ".",
                                           .owner = owner,
                                           .unfinished_kind = std::string(kind)})) {
    State& s = *state_;
    constexpr mode_t mode = 0600;
    const int unnamed = ::open(s.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        s.fd = NativeFile(unnamed);
        s.holdLock();
        return;
    }
    if (!lacksUnnamedFiles(errno)) {
        throw writeFailure(s.reported, "creating a temporary file in " + s.folder.string(), errno);
    }
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        s.path = s.folder / (leftoverStem(s.beside, s.unfinished_kind, s.owner) + randomSuffix(generator));
        const int fd = ::open(s.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            s.fd = NativeFile(fd);
            s.holdLock();
            // Another run may have found it unlocked, before the lock, and removed it.
            struct stat status;
            if (::fstat(s.fd.get(), &status) == 0 && status.st_nlink > 0) return;
            s.fd.close();
            s.lock.close();
            errno = EEXIST;
        }
        if (errno != EEXIST || attempt == attempts) {
            const int error_number = errno;
            s.path.clear();
            throw writeFailure(s.reported, "creating a temporary file in " + s.folder.string(), error_number);
        }
    }
}

TemporaryFile::~TemporaryFile() {
    state_->fd.close();
    if (!state_->kept && !state_->path.empty()) ::unlink(state_->path.c_str());
}

void TemporaryFile::State::holdLock() {
    lock = NativeFile(::dup(fd.get()));
    if (!lock || !lockForRun(lock.get())) {
        const int error_number = errno;
        if (!path.empty()) ::unlink(path.c_str());
        path.clear();
        throw writeFailure(reported, "locking a temporary file in " + folder.string(), error_number);
    }
}

NativeFile::Handle TemporaryFile::handle() const noexcept { return state_->fd.get(); }

const fs::path& TemporaryFile::path() const noexcept { return state_->path; }

void TemporaryFile::write(std::string_view bytes) {
    writeAll(state_->fd.get(), bytes, state_->reported, state_->shownName());
}

void TemporaryFile::sync() {
    if (::fsync(state_->fd.get()) != 0) {
        throw writeFailure(state_->reported, "syncing " + state_->shownName(), errno);
    }
}

void TemporaryFile::name(std::string_view kind) {
    State& s = *state_;
    // Named from the start, it may bear that kind already.
    if (!s.path.empty() && kind == s.unfinished_kind) return;
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        const fs::path named = s.folder / (leftoverStem(s.beside, kind, s.owner) + randomSuffix(generator));
        // A file named from the start moves to its final name, an unnamed one gets it.
        const int error_number = s.path.empty() ? link(s.fd.get(), named) : move(s.path, named);
        if (error_number == 0) {
            s.path = named;
            return;
        }
        if (error_number != EEXIST || attempt == attempts) {
            throw writeFailure(s.reported, "giving the new file the name " + named.string(), error_number);
        }
    }
}

// The lock stays, on a descriptor of its own; an unnamed file, which would
// go with its descriptor, is named first.
void TemporaryFile::endWriting() {
    if (state_->path.empty()) name(state_->unfinished_kind);
    if (const int error_number = state_->fd.close()) {
        throw writeFailure(state_->reported, "closing " + state_->shownName(), error_number);
    }
}

// A rename replaces a file whatever holds it open here, so `former` is left as it is.
void TemporaryFile::replace(const fs::path& target, NativeFile& /*former*/) {
    State& s = *state_;
    if (s.path.empty()) name(s.unfinished_kind);
    if (::rename(s.path.c_str(), target.c_str()) != 0) {
        throw writeFailure(s.reported, "renaming " + s.path.string() + " over " + target.string(), errno);
    }
    s.path.clear();
    s.lock.close();
}

// Only its name goes: the open file stays readable until it is released.
std::optional<FileError::LeftBehind> TemporaryFile::remove(FileError::LeftBehind::Holding holds) {
    State& s = *state_;
    if (s.path.empty() || ::unlink(s.path.c_str()) == 0 || errno == ENOENT) {
        s.path.clear();
        return std::nullopt;
    }
    const int error_number = errno;
    s.kept = true;
    struct stat status {};
    if (::lstat(s.path.c_str(), &status) != 0) status.st_size = 0;
    return FileError::LeftBehind{.file = s.path,
                                 .size = static_cast<std::uint64_t>(status.st_size),
                                 .holds = holds,
                                 .cause = "removing " + s.path.string() + ": " + std::strerror(error_number)};
}

void TemporaryFile::release(const std::function<void()>& between_pieces) {
    releaseInSteps(state_->fd, between_pieces);
}

fs::path TemporaryFile::keep() noexcept {
    state_->kept = true;
    return state_->path;
}
