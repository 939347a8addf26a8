#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>

#include "native_file.h"

// Which file an open handle reaches, and which version of its content. The
// reading side takes it, the write compares the file it is about to replace
// with it: equal versions are the same file, unchanged as far as the system
// can tell. Each system fills it from its own handle; nothing else reads the
// fields but ==.
struct FileVersion {
    std::uint64_t device = 0;   // st_dev; the volume's serial number on Windows
    std::uint64_t file_id = 0;  // the inode; the file index on Windows
    std::uint64_t file_id_high = 0;  // the upper half of a 128-bit file id, else 0
    std::uint64_t size = 0;
    // In the system's own units and precision: nanoseconds since 1970 here,
    // 100 ns since 1601 on Windows.
    std::int64_t modified = 0;

    bool operator==(const FileVersion&) const = default;
};

// The version of the file that `file` holds open, taken from the handle, not
// the name. Throws FileError (cannot_read) naming `reported`.
FileVersion versionOf(const NativeFile& file, const std::filesystem::path& reported);
