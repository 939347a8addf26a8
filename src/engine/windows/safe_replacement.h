#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Replaces the whole content of one file so that a failure at any step leaves
// its former content: a new file beside it takes its place, keeping its
// attributes, security, streams and creation time.
class SafeReplacement {
public:
    using Sink = std::function<void(std::string_view)>;
    // Hands the new content to the sink; may throw.
    using Producer = std::function<void(const Sink&)>;

    // Checks that the file may be written, so that a read-only file or one that
    // another program holds fails here, before anything changes. A file that
    // is gone is created anew. Throws FileError (cannot_write) naming `file`.
    explicit SafeReplacement(const std::filesystem::path& file);

    // The file's first bytes as it stands (empty when it is gone or unreadable).
    std::string leadingBytes(std::size_t count) const;

    void write(const Producer& produce);

private:
    std::filesystem::path file_;    // as the user named it, for the errors
    std::filesystem::path target_;  // the same, whole: ReplaceFileW takes no relative names
    bool exists_ = false;
};
