/*
 * Closes early to report errors, emptying the handle first against a second close.
 */
#include "engine/native_file.h"

#include <unistd.h>

#include <cerrno>

int NativeFile::close() noexcept {
    if (!*this) return 0;
    return ::close(std::exchange(handle_, invalid())) == 0 ? 0 : errno;
}
