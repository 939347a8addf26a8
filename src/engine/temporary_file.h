#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/file_error.h"
#include "engine/file_version.h"
#include "engine/native_file.h"

// A new file beside another, made by one run of a write: the new content that
// takes the other's place, or a backup copy of its former content. Until it
// is named it is gone as soon as the run is (this object's end, or a death of
// the process): unnamed where the file system allows it (posix: O_TMPFILE),
// else marked for deletion (Windows), else removed by the next run on its
// owner once this run holds it no more (posix: a lock on it for the run).
// Removed when it goes out of scope unless it has taken its target's place
// or is kept.
//
// Its names are `.<name of beside>.<kind>-<identity of owner>-XXXXXX`
// (engine/leftover_name.h). Failures throw FileError (cannot_write) naming
// `reported`, the file the user named.
class TemporaryFile {
public:
    // Created in the folder of `beside`, open for reading and writing and
    // shared with no one; `owner` is the version of the file it is made for.
    // `kind` is what a name says while it is unfinished, where it has one.
    TemporaryFile(const std::filesystem::path& reported, const std::filesystem::path& beside, std::string_view kind,
                  const FileVersion& owner);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // The open file, for what the platform's code writes or reads through it.
    NativeFile::Handle handle() const noexcept;
    // Its name; empty while it has none.
    const std::filesystem::path& path() const noexcept;

    void write(std::string_view bytes);
    // Flushes it to disk; a late write error shows up here.
    void sync();
    // Gives the whole file a name of `kind`: from then on it stays on disk,
    // whatever ends the run, until it takes its target's place or is removed.
    void name(std::string_view kind);
    // Nothing more is written: a write error the system reports only when
    // the writing ends shows up here. Its name and its place stay.
    void endWriting();

    // Takes the place of `target` in one step: the name holds the former
    // content or the new one, never neither. `former`, open on the target,
    // stays open on the former content, without a name, where the system
    // renames over a file that handles hold; elsewhere it is closed first.
    // Afterwards nothing is removed. Throws FileError (cannot_write, or
    // held_by_another_program), with both files under their own names unless
    // the failure says otherwise.
    void replace(const std::filesystem::path& target, NativeFile& former);

    // Takes the file off the disk. Empty when no name reaches it any more;
    // else it stays, and what is left is told (where, how large, what it
    // holds as `holds` says, and why).
    std::optional<FileError::LeftBehind> remove(FileError::LeftBehind::Holding holds);
    // Closes it once removed, a large file freed in steps with
    // `between_pieces` called between them, so that freeing it does not hold
    // the program.
    void release(const std::function<void()>& between_pieces);
    // Leaves it on disk for good, for content that is still needed, and gives
    // its name. It is then no longer this object's to use or remove.
    std::filesystem::path keep() noexcept;

private:
    // The platform's handles, names and marks.
    struct State;

    std::unique_ptr<State> state_;
};
