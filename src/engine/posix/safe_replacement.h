#pragma once

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "file_descriptor.h"
#include "engine/file_error.h"
#include "engine/file_version.h"

// Replaces the whole content of one file so that a failure at any step leaves
// its former content: a new file beside it that takes over its permissions,
// owner, group and extended attributes (ACL among them) and is renamed over
// it, or a rewrite in place guarded by a backup copy for a file with several
// hard links or with an owner or attribute that a new file cannot be given.
// A symbolic link stays a link; its final target gets the content.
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
    // Called once, the moment the file holds the new content for good (the
    // rename done, or the rewrite in place complete and synced). What follows
    // it (syncing the folder, freeing the former content, removing the
    // backup) finishes the file and is not to be stopped.
    using InPlace = std::function<void()>;

    // Follows links and opens the target for writing, so that a file that may
    // not be written fails here, before anything changes. With `version_read`
    // (what the reading side saw), a target that is gone, or is another file
    // or another version now, throws FileError (changed_by_another_program);
    // a target that is gone is never created anew. Other failures throw
    // FileError (cannot_write) naming `file`.
    SafeReplacement(const std::filesystem::path& file, const std::optional<FileVersion>& version_read);

    // The target's first bytes as it stands (empty when it is gone or unreadable).
    std::string leadingBytes(std::size_t count) const;

    // Checks once more, right before the new content takes the file's place
    // (and before a rewrite in place starts), that the target is still the
    // version read, or the one opened when none was given.
    void write(const Producer& produce, const BetweenPieces& between_pieces = [] {}, const InPlace& in_place = [] {});

private:
    // False, with the target untouched, when the new file cannot take over
    // the target's owner, group or an extended attribute.
    bool replaceByRename(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place);
    bool takesOverOwnerAndAttributes(int fd) const;
    void rewriteInPlace(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place);
    // Throws FileError (changed_by_another_program) unless the name still
    // reaches the version expected.
    void checkUnchanged() const;
    void writeTo(int fd, const std::filesystem::path& name, const Producer& produce) const;
    void restore(int backup_fd, std::string& buffer);
    FileError keptInBackup(const std::exception_ptr& failure, const std::exception_ptr& restore_failure,
                           const std::filesystem::path& backup) const;
    std::string targetName() const;

    std::filesystem::path file_;    // as the user named it, for the errors
    std::filesystem::path target_;  // the regular file behind any links
    FileDescriptor writable_;       // open for writing
    struct stat original_;          // as opened for writing
    FileVersion expected_;          // the version read, else the one opened
};
