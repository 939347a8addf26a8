#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/file_error.h"

// A failed step of a write: the file the user named, the step, and errno's text.
inline FileError writeFailure(const std::filesystem::path& reported, const std::string& step, int error_number) {
    return FileError(reported, FileError::Kind::cannot_write,
                     {.cause = step + ": " + std::strerror(error_number)});
}

// Writes all of `bytes` to `fd`, which the user knows as `name`.
inline void writeAll(int fd, std::string_view bytes, const std::filesystem::path& reported, const std::string& name) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1 << 30));
        if (written < 0) {
            if (errno == EINTR) continue;
            throw writeFailure(reported, "writing " + name, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}
