#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

// What stat says of `file` now, its links followed.
inline struct stat statusOf(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + file.string());
    return status;
}
