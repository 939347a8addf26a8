#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

#include "file_descriptor.h"

// A new file with a unique hidden name beside another, removed again when it
// goes out of scope unless it has been renamed over its target or kept.
class TemporaryFile {
public:
    // Creates `.<name of beside>.<kind>-XXXXXX` in the same folder, opened for
    // reading and writing with `mode` (the umask applies). Throws FileError
    // (cannot_write) naming `reported`.
    TemporaryFile(const std::filesystem::path& reported, const std::filesystem::path& beside,
                  std::string_view kind, mode_t mode);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const noexcept { return fd_.get(); }
    const std::filesystem::path& path() const noexcept { return path_; }

    // Flushes to disk and closes; a late write error shows up here.
    void syncAndClose();
    // Renames the file over `target`; afterwards nothing is removed.
    void renameOver(const std::filesystem::path& target);
    // Removes the file now, its blocks freed in steps with `between_pieces`
    // called between them.
    void discard(const std::function<void()>& between_pieces);
    // Leaves the file on disk, for a backup that is still needed.
    void keep() noexcept { kept_ = true; }

private:
    std::filesystem::path reported_;
    std::filesystem::path path_;
    FileDescriptor fd_;
    bool kept_ = false;
};
