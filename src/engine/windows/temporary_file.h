#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_error.h"
#include "engine/file_version.h"
#include "engine/native_file.h"

// A name beside `beside` that no file has yet:
// `.<name of beside>.<kind>-<identity of owner>-XXXXXX` (engine/leftover_name.h).
std::filesystem::path unusedNameBeside(const std::filesystem::path& beside, std::string_view kind,
                                       const FileVersion& owner);

// Deletes a file that this program made, also when it got the read-only
// attribute meanwhile or another program (a virus scanner, an indexer) holds
// it for a moment. 0, or the system's error code once it gives up.
unsigned long removeOwnFile(const std::filesystem::path& file) noexcept;

// Whether no file is left under `name`. A removal the system reports as done
// may still fail afterwards (under Wine), and one held up by another
// program's handle is done only when that handle is closed.
bool goneAfterRemoval(const std::filesystem::path& name) noexcept;

// A new file with a unique name beside another, marked for deletion from the
// start: whether this program closes it or the system does because the
// process died, it is gone, unless it has taken its target's place or been
// given a name to keep.
class TemporaryFile {
public:
    // Creates `.<name of beside>.<kind>-<identity of owner>-XXXXXX` in the
    // same folder, open for reading, writing and deleting and shared with no
    // one: while its run lives, no other can open it. Throws FileError
    // (cannot_write) naming `reported`.
    TemporaryFile(const std::filesystem::path& reported, const std::filesystem::path& beside, std::string_view kind,
                  const FileVersion& owner);
    ~TemporaryFile() { remove(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    void* handle() const noexcept { return file_.get(); }

    void write(std::string_view bytes);
    // Flushes to disk; a late write error shows up here.
    void flush();

    // Takes the place of `target` in one step, the mark lifted just before:
    // the name holds the former content or the new one, never neither. With
    // `former` open on the target, the system is asked to rename over a file
    // that handles hold; where it cannot, `former` is closed first. It stays
    // open, without a name, only where the system could. A target that
    // refuses the rename (mapped by another program) is replaced by the
    // system's own replace. Afterwards nothing is deleted. Throws FileError
    // (cannot_write, or held_by_another_program), with both files under
    // their own names unless the failure says otherwise.
    void replace(const std::filesystem::path& target, NativeFile& former);
    // Lifts the mark and gives the file the name `name`, which must be free:
    // it stays on disk. Throws FileError (cannot_write).
    void keepAs(const std::filesystem::path& name);

    // Closes and deletes the file now, its name checked to be gone. Empty
    // when it is gone; else what is left, holding what `holds` says.
    std::optional<FileError::LeftBehind> discard(FileError::LeftBehind::Holding holds) noexcept;
    // Leaves the file on disk, for content that is still needed; gives its name.
    std::filesystem::path keep() noexcept;

private:
    // Closes and deletes the file now: its name while it is still there.
    std::optional<std::filesystem::path> remove() noexcept;
    bool mark(bool for_deletion) noexcept;
    // Whether the folder of `target` lets a name change, tried on this file:
    // where it does not (a folder that only takes new files), the system's
    // replace could not take the target's place either.
    bool folderRenames(const std::filesystem::path& target) noexcept;
    // The system's own replace, which takes the place of a file that another
    // program holds by moving it aside first. 0, or the system's error code.
    unsigned long replaceHeldFile(const std::filesystem::path& target, const std::string& step);

    std::filesystem::path reported_;
    FileVersion owner_;  // the file it is made for, whose identity its name bears
    std::filesystem::path path_;
    NativeFile file_;
    bool marked_ = false;
};
