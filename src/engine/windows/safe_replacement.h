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
// its former content. The file behind any symbolic links and junctions gets
// the content, under the name its folder holds: a new file beside it takes its
// place, keeping its attributes, security, streams and creation time; a file
// with several hard links, which a new file would part, is rewritten in place
// behind a backup copy.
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
    // anything changes. A file that is gone is created anew. Throws FileError
    // (cannot_write) naming `file`. `version_read` is what the reading side
    // saw; it is not compared here yet.
    SafeReplacement(const std::filesystem::path& file, const std::optional<FileVersion>& version_read);

    // The file's first bytes as it stands (empty when it is gone or unreadable).
    std::string leadingBytes(std::size_t count) const;

    void write(const Producer& produce, const BetweenPieces& between_pieces = [] {}, const InPlace& in_place = [] {});

private:
    void replaceWithNewFile(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place);
    void rewriteInPlace(const Producer& produce, const InPlace& in_place);
    void writeInPlace(const Producer& produce);
    // 0, or the system's error code; needs no memory beyond `buffer`.
    unsigned long restore(void* backup, std::string& buffer) noexcept;
    // `failure` as a FileError naming the file, with `more` added to its cause.
    FileError withMore(const std::exception_ptr& failure, const std::string& more,
                       const std::filesystem::path& kept_backup = {}) const;

    std::filesystem::path file_;    // as the user named it, for the errors
    std::filesystem::path target_;  // the file itself, whole, as its folder spells it
    NativeFile writable_;           // kept for a rewrite in place
    bool exists_ = false;
    bool hard_linked_ = false;
    std::optional<FileVersion> version_read_;
};
