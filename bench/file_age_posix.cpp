/*
 * Subtracts the write time from the file clock's own present, keeping fractions of seconds.
 */
#include "file_age.h"

#include <chrono>

double secondsSinceLastWrite(const std::filesystem::path& file) {
    const auto written = std::filesystem::last_write_time(file);
    return std::chrono::duration<double>(std::filesystem::file_time_type::clock::now() - written).count();
}
