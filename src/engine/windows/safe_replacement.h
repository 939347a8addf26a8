#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_error.h"
#include "engine/file_version.h"
#include "native_file.h"

// Replaces the whole content of one file so that a failure at any step leaves
// its former content, and only while it is still the file and the version
// that was read. The file behind any symbolic links and junctions gets the
// content, under the name its folder holds: a new file beside it, given the
// file's attributes, creation time and access list, takes its place in one
// step, so that the name holds the former content or the new one, never
// neither; a file with several hard links, which a new file would part, is
// rewritten in place behind a complete backup copy.
class SafeReplacement {
public:
    using Sink = std::function<void(std::string_view)>;
    // Hands the new content to the sink; may throw. It may run more than once
    // and must give the same bytes each time.
    using Producer = std::function<void(const Sink&)>;
    // Called between the pieces of the work that follows the content, where
    // the caller may handle its own events. It may throw (to stop the run)
    // until InPlace has been called: the file then keeps its former content
    // and nothing is left beside it. After that it must not throw.
    using BetweenPieces = std::function<void()>;
    // Called once, when the file holds the new content for good; what
    // follows finishes the file and is not to be stopped.
    using InPlace = std::function<void()>;

    // Follows links and opens the file for writing, so that a file that may
    // not be written (read-only, held by another program) fails here, before
    // anything changes. With `version_read` (what the reading side saw), a
    // file that is gone, or is another file or another version now, throws
    // FileError (changed_by_another_program); a file that is gone is never
    // created anew. Other failures throw FileError (cannot_write) naming `file`.
    SafeReplacement(const std::filesystem::path& file, const std::optional<FileVersion>& version_read);

    // The file's first bytes as it stands (empty when it is gone or unreadable).
    std::string leadingBytes(std::size_t count) const;

    // Checks once more, right before the new content takes the file's place
    // (and before a rewrite in place starts), that the name still reaches the
    // version expected.
    void write(const Producer& produce, const BetweenPieces& between_pieces = [] {}, const InPlace& in_place = [] {});

private:
    void replaceWithNewFile(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place);
    void rewriteInPlace(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place);
    void writeInPlace(const Producer& produce);
    // 0, or the system's error code; needs no memory beyond `buffer`.
    unsigned long restore(void* backup, std::string& buffer) noexcept;
    // Throws FileError (changed_by_another_program) unless the name and the
    // open file still reach the version expected.
    void checkUnchanged() const;
    // Whether no other program reads the file: only then is its former
    // content cut short once it has lost its name.
    bool readByNoOne() const noexcept;
    void freeFormerContent(const BetweenPieces& between_pieces) noexcept;

    std::filesystem::path file_;    // as the user named it, for the errors
    std::filesystem::path target_;  // the file itself, whole, as its folder spells it
    NativeFile writable_;           // the file, open while it is written or its place is taken
    FileVersion expected_;          // the version read, else the one found
    bool hard_linked_ = false;
    // Whether the volume renames a file over one that handles hold (POSIX
    // semantics): then the former content is held through the rename.
    bool renames_over_held_ = false;
};
