#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/file_error.h"

// A failed step of a write: the file the user named, the step, and errno's text.
inline FileError writeFailure(const std::filesystem::path& reported, const std::string& step, int error_number) {
    return FileError(reported, FileError::Kind::cannot_write,
                     {.cause = step + ": " + std::strerror(error_number)});
}
