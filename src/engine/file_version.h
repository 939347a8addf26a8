#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/file_error.h"
#include "engine/native_file.h"

// Which file an open handle reaches, and which version of its content. The
// reading side takes it; the write compares what it is about to replace with
// it (checkVersion). Each system fills the fields from its own handle; only
// the functions below compare them.
struct FileVersion {
    std::uint64_t device = 0;   // st_dev; the volume's serial number on Windows
    std::uint64_t file_id = 0;  // the inode; the file index on Windows
    std::uint64_t file_id_high = 0;  // the upper half of a 128-bit file id, else 0
    std::uint64_t size = 0;
    // In the system's own units and precision: nanoseconds since 1970 here,
    // 100 ns since 1601 on Windows.
    std::int64_t modified = 0;
    // The status-change time, in the same units: moved by any change of the
    // content or the metadata (permissions, owner, attributes), and set by
    // no program.
    std::int64_t changed = 0;
    // A ContentDigest of the bytes read, taken where the times might not show
    // a change made while the file was read (timesMayHideChange): the write
    // compares it with the file's bytes.
    std::optional<std::uint64_t> content{};
};

// The version of the file that `file` holds open, taken from the handle, not
// the name. Throws FileError (cannot_read) naming `reported`.
FileVersion versionOf(const NativeFile& file, const std::filesystem::path& reported);

// What the system calls the times in `modified` and `changed`, as the
// messages name them.
extern const char* const modified_time_name;
extern const char* const changed_time_name;

// The system's clock now, in the units of `changed`.
std::int64_t clockNow() noexcept;
extern const std::int64_t clock_units_per_second;

// Whether a change made at `now` could leave the times of `version` as they
// are: its status-change time is less than two seconds (the coarsest clock a
// file system keeps, FAT's) before `now`, after it, or unknown (0). Anything
// older moves visibly with a change. This trusts the file system to stamp
// by the system's clock, as local disks do.
bool timesMayHideChange(const FileVersion& version, std::int64_t now);

// Whether both are the one file, whatever its content.
bool sameFile(const FileVersion& one, const FileVersion& other) noexcept;

// The failure of a write whose file another program changed, moved or
// deleted since it was read; `how` says which.
FileError changedMeanwhile(const std::filesystem::path& file, const std::string& how);

// Throws changedMeanwhile for `file`, saying what tells them apart, unless
// `now` is the version `expected`.
void checkVersion(const FileVersion& expected, const FileVersion& now, const std::filesystem::path& file);
