/*
 * Fills a FileVersion from file status alone, flattening both timestamps to nanosecond counts.
 */
#pragma once

#include <sys/stat.h>

#include "engine/file_version.h"

inline std::int64_t nanoseconds(const struct timespec& time) {
    // Widened before multiplying, so a 32-bit time_t cannot overflow; 2 s and 5 ns give
    // 2'000'000'005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The version that a stat() of the file gives.
inline FileVersion versionOf(const struct stat& status) {
    // `content` stays empty because a stat reads none of the file's bytes.
    return {.device = static_cast<std::uint64_t>(status.st_dev),
            .file_id = static_cast<std::uint64_t>(status.st_ino),
            .size = static_cast<std::uint64_t>(status.st_size),
            .modified = nanoseconds(status.st_mtim),
            .changed = nanoseconds(status.st_ctim),
            .content = std::nullopt};
}
