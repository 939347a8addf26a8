#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_error.h"
#include "engine/file_version.h"
#include "engine/native_file.h"

// A new file beside another that gets a name only once it is whole: unnamed
// (O_TMPFILE) where the file system allows it, so that a death of the process
// leaves nothing behind; else under `.<name of beside>.new-<identity>-XXXXXX`
// from the start, the identity being its owner's (engine/leftover_name.h).
// Locked for its run (engine/posix/run_lock.h) from the start until it is
// renamed or closed for good, so that a later run on the owner removes it
// only once its run is dead. Removed when it goes out of scope unless it has
// taken its target's place or is kept.
class TemporaryFile {
public:
    // Opened for reading and writing by the owner alone in the folder of
    // `beside`; `kind` is the name it gets once whole, `owner` the version of
    // the file it is made for. Throws FileError (cannot_write) naming `reported`.
    TemporaryFile(const std::filesystem::path& reported, const std::filesystem::path& beside,
                  std::string_view kind, const FileVersion& owner);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const noexcept { return fd_.get(); }
    // Empty while it has no name.
    const std::filesystem::path& path() const noexcept { return path_; }

    // Flushes to disk; a late write error shows up here.
    void sync();
    // Gives the whole file its name, `.<name of beside>.<kind>-<identity>-XXXXXX`.
    void name();
    // Closes it, so that a late write error shows up; it keeps its name.
    void close();
    // Renames the named file over `target`; afterwards nothing is removed.
    void renameOver(const std::filesystem::path& target);
    // Removes its name, if it has one. When that fails the file stays, and
    // what is left is told: where, how large, what it holds and why.
    std::optional<FileError::LeftBehind> removeName(FileError::LeftBehind::Holding holds);
    // Closes it, its blocks freed in steps with `between_pieces` called
    // between them when no name reaches it any more.
    void release(const std::function<void()>& between_pieces);
    // Leaves the file on disk, for a backup that is still needed.
    void keep() noexcept { kept_ = true; }

private:
    void holdLock();

    std::filesystem::path folder_;
    std::filesystem::path beside_;
    FileVersion owner_;
    std::string kind_;
    std::filesystem::path reported_;
    std::filesystem::path path_;
    NativeFile fd_;
    NativeFile lock_;  // the same open file, holding the lock
    bool kept_ = false;
};
