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
    // the caller may handle its own events.
    using BetweenPieces = std::function<void()>;

    // Follows links and opens the target for writing, so that a file that may
    // not be written fails here, before anything changes. A target that is
    // gone is created anew. Throws FileError (cannot_write) naming `file`.
    explicit SafeReplacement(const std::filesystem::path& file);

    // The target's first bytes as it stands (empty when it is gone or unreadable).
    std::string leadingBytes(std::size_t count) const;

    void write(const Producer& produce, const BetweenPieces& between_pieces = [] {});

private:
    // False, with the target untouched, when the new file cannot take over
    // the target's owner, group or an extended attribute.
    bool replaceByRename(const Producer& produce, const BetweenPieces& between_pieces);
    bool takesOverOwnerAndAttributes(int fd) const;
    void rewriteInPlace(const Producer& produce, const BetweenPieces& between_pieces);
    void writeTo(int fd, const std::filesystem::path& name, const Producer& produce) const;
    void restore(int backup_fd, std::string& buffer) const;
    FileError keptInBackup(const std::exception_ptr& failure, const std::exception_ptr& restore_failure,
                           const std::filesystem::path& backup) const;
    std::string targetName() const;

    std::filesystem::path file_;    // as the user named it, for the errors
    std::filesystem::path target_;  // the regular file behind any links
    FileDescriptor writable_;       // open for writing; none when the target is gone
    std::optional<struct stat> original_;
};
