#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/file_version.h"

// Replaces the whole content of one file so that a failure at any step leaves
// its former content, and only while it is still the file and the version
// that was read. The file behind any links gets the content (a link stays a
// link) and keeps what the system lets a file keep (permissions, owner,
// attributes, access list): a new file beside it, given all of that, takes
// its place in one step, so that the name holds the former content or the
// new one, never neither; a file with several hard links, which a new file
// would part, or one whose owner or attributes a new file cannot be given,
// is rewritten in place behind a complete backup copy.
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
    // Called once, the moment the file holds the new content for good. What
    // follows it (syncing the folder, freeing the former content, removing
    // the backup) finishes the file and is not to be stopped.
    using InPlace = std::function<void()>;

    // Follows links and opens the file for writing, so that a file that may
    // not be written (read-only, held by another program) fails here, before
    // anything changes. With `version_read` (what the reading side saw), a
    // file that is gone, or is another file or another version now, throws
    // FileError (changed_by_another_program); a file that is gone is never
    // created anew. Other failures throw FileError (cannot_write) naming `file`.
    SafeReplacement(const std::filesystem::path& file, const std::optional<FileVersion>& version_read);
    ~SafeReplacement();
    SafeReplacement(const SafeReplacement&) = delete;
    SafeReplacement& operator=(const SafeReplacement&) = delete;

    // The file's first bytes as it stands (empty when it is gone or unreadable).
    std::string leadingBytes(std::size_t count) const;

    // Checks once more, right before the new content takes the file's place
    // (and before a rewrite in place starts), that the name still reaches the
    // version read, or the one opened when none was given; its bytes too when
    // the version holds their digest. After a rewrite in place, a file that
    // holds more or other than what was written (another program appended or
    // wrote meanwhile) throws FileError (changed_during_rewrite): it is left
    // as it is, and the backup of its former content is kept.
    void write(const Producer& produce, const BetweenPieces& between_pieces = [] {}, const InPlace& in_place = [] {});

private:
    // Each platform's own steps and what they hold.
    struct Impl;

    std::unique_ptr<Impl> impl_;
};
