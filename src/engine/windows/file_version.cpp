#include "engine/file_version.h"

#include <windows.h>

#include "engine/file_error.h"
#include "system_error.h"

// The 64-bit file index; a volume with 128-bit ids (ReFS) needs FILE_ID_INFO
// for file_id_high.
FileVersion versionOf(const NativeFile& file, const std::filesystem::path& reported) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) {
        throw FileError(reported, FileError::Kind::cannot_read, {.cause = describeSystemError(GetLastError())});
    }
    const auto joined = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    return {.device = information.dwVolumeSerialNumber,
            .file_id = joined(information.nFileIndexHigh, information.nFileIndexLow),
            .size = joined(information.nFileSizeHigh, information.nFileSizeLow),
            .modified = static_cast<std::int64_t>(
                joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime))};
}
