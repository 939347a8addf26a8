#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>

#include "native_file.h"

// A name beside `beside` that no file has yet: `.<name of beside>.<kind>-XXXXXX`.
std::filesystem::path unusedNameBeside(const std::filesystem::path& beside, std::string_view kind);

// Deletes a file that this program made, also when it got the read-only
// attribute meanwhile or another program (a virus scanner, an indexer) holds
// it for a moment. 0, or the system's error code once it gives up.
unsigned long removeOwnFile(const std::filesystem::path& file) noexcept;

// A new file with a unique name beside another, deleted again when it goes
// out of scope unless it has taken its target's place or is kept.
class TemporaryFile {
public:
    // Creates `.<name of beside>.<kind>-XXXXXX` in the same folder, open for
    // reading and writing and shared with no one. Throws FileError
    // (cannot_write) naming `reported`.
    TemporaryFile(const std::filesystem::path& reported, const std::filesystem::path& beside, std::string_view kind);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    void* handle() const noexcept { return file_.get(); }

    void write(std::string_view bytes);
    // Flushes to disk; a late write error shows up here.
    void flush();
    void flushAndClose();
    // Puts the file in place of `target`, which keeps its attributes, security,
    // streams and creation time; afterwards nothing is deleted. The former
    // content passes through the name `backup` and is gone once all is done;
    // a failure leaves it under the target's name, or says where it is kept.
    // Freeing the former content calls `between_pieces` between its steps.
    void replace(const std::filesystem::path& target, const std::filesystem::path& backup,
                 const std::function<void()>& between_pieces = [] {});
    // Gives the file the name `target`, which must not exist.
    void moveTo(const std::filesystem::path& target);
    // Closes and deletes the file now: 0, or the system's error code, with
    // the file still there.
    unsigned long discard() noexcept;
    // Leaves the file on disk, for a backup that is still needed; gives its name.
    std::filesystem::path keep() noexcept { return std::exchange(path_, std::filesystem::path()); }

private:
    std::filesystem::path reported_;
    std::filesystem::path path_;
    NativeFile file_;
};
