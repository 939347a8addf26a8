/*
 * Reads the file's write time, then the precise system clock, and turns the difference into
 * seconds.
 */
#include "file_age.h"

#include <windows.h>

#include <cstdint>
#include <system_error>

namespace {

// Widened before the shift, or the high half would be lost: high 1, low 5 gives 4294967301.
std::uint64_t ticksOf(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

}  // namespace

// Both times in 100 ns ticks of the same system clock.
double secondsSinceLastWrite(const std::filesystem::path& file) {
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &attributes)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "reading the last write time of " + file.string());
    }
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    // Signed, so a write time ahead of the clock gives a small negative age.
    return static_cast<double>(static_cast<std::int64_t>(ticksOf(now) - ticksOf(attributes.ftLastWriteTime))) / 1e7;
}
