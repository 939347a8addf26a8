#pragma once

#include <sys/stat.h>

#include "engine/file_version.h"

// The version that a stat() of the file gives.
inline FileVersion versionOf(const struct stat& status) {
    return {.device = static_cast<std::uint64_t>(status.st_dev),
            .file_id = static_cast<std::uint64_t>(status.st_ino),
            .size = static_cast<std::uint64_t>(status.st_size),
            .modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}
