/*
 * Builds a file's version from what fstat says of its open handle, and reads the real-time clock
 * in nanoseconds.
 */
#include "engine/file_version.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "engine/file_error.h"
#include "engine/posix/status_version.h"

const char* const modified_time_name = "modification time";
const char* const changed_time_name = "status change time";
const std::int64_t clock_units_per_second = 1'000'000'000;

std::int64_t clockNow() noexcept {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// Asks the handle, not the name, so a file put under that name meanwhile is not the one described.
FileVersion versionOf(const NativeFile& file, const std::filesystem::path& reported) {
    struct stat status;
    if (::fstat(file.get(), &status) != 0) throw FileError::fromErrno(reported, FileError::Kind::cannot_read, errno);
    return versionOf(status);
}
