#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/content_digest.h"
#include "engine/file_version.h"
#include "engine/large_buffer.h"
#include "engine/native_file.h"

// Files are read in pieces of this size, so that a piece stays in cache and a
// binary file is refused after its first piece.
inline constexpr std::size_t read_piece_size = 64 * 1024;

// A regular file opened for reading raw bytes.
class InputFile {
public:
    // Throws FileError (cannot_open) when the file is missing, unreadable or
    // not a regular file.
    explicit InputFile(std::filesystem::path file);

    const std::filesystem::path& path() const noexcept { return path_; }
    // The size when opened; the file may still change while it is read.
    std::uint64_t size() const noexcept { return size_; }
    const NativeFile& native() const noexcept { return fd_; }
    // The file and version it holds open now; throws FileError (cannot_read).
    FileVersion version() const { return versionOf(fd_, path_); }

    // Reads up to `most` bytes at the current position; 0 only at the end.
    // Throws FileError (cannot_read).
    std::size_t read(char* into, std::size_t most);
    // Appends the next piece to `buffer`, within its capacity while there is
    // room; returns the bytes read, 0 only at the end.
    std::size_t appendPiece(FileText& buffer);
    // Up to `most` bytes from the start, without moving the position.
    std::string leadingBytes(std::size_t most);

    // Keeps a ContentDigest of what read() gives from here on; called before
    // the first read, it covers the file's bytes from the start.
    void digestWhatIsRead() { digest_.emplace(); }
    // That digest, when one is kept.
    std::optional<std::uint64_t> digest() const noexcept;

private:
    // read() without the digest: each system's own.
    std::size_t readSome(char* into, std::size_t most);

    std::filesystem::path path_;
    NativeFile fd_;
    std::uint64_t size_ = 0;
    std::optional<ContentDigest> digest_;
};

// Capacity for `total` bytes in `buffer`, or FileError (cannot_read) naming
// `file` when memory cannot hold them.
void reserveTotal(FileText& buffer, std::uint64_t total, const std::filesystem::path& file);
