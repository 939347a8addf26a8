#include "engine/file_version.h"

#include <sys/stat.h>

#include <cerrno>

#include "engine/file_error.h"
#include "engine/posix/status_version.h"

const char* const modified_time_name = "modification time";

FileVersion versionOf(const NativeFile& file, const std::filesystem::path& reported) {
    struct stat status;
    if (::fstat(file.get(), &status) != 0) throw FileError::fromErrno(reported, FileError::Kind::cannot_read, errno);
    return versionOf(status);
}
