#include "engine/file_version.h"

#include <windows.h>

#include <cstring>

#include "engine/file_error.h"
#include "engine/windows/system_error.h"

const char* const modified_time_name = "last write time";
const char* const changed_time_name = "change time";
const std::int64_t clock_units_per_second = 10'000'000;

std::int64_t clockNow() noexcept {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
}

// The volume's 64-bit serial number and the file's 128-bit id where the file
// system gives them (ReFS ids do not fit the 64-bit index), else the 32-bit
// serial number and 64-bit index: the same call on the same file system
// gives the same kind, so versions taken from two handles compare.
FileVersion versionOf(const NativeFile& file, const std::filesystem::path& reported) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) {
        throw FileError(reported, FileError::Kind::cannot_read, {.cause = describeSystemError(GetLastError())});
    }
    const auto joined = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    FileVersion version{
        .device = information.dwVolumeSerialNumber,
        .file_id = joined(information.nFileIndexHigh, information.nFileIndexLow),
        .size = joined(information.nFileSizeHigh, information.nFileSizeLow),
        .modified = static_cast<std::int64_t>(
            joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime)),
        .changed = 0,
        .content = std::nullopt};
    // Left 0, unknown, where the file system keeps no change time.
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) {
        version.changed = basic.ChangeTime.QuadPart;
    }
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(file.get(), FileIdInfo, &id, sizeof id)) {
        version.device = id.VolumeSerialNumber;
        static_assert(sizeof id.FileId.Identifier == 2 * sizeof version.file_id);
        std::memcpy(&version.file_id, id.FileId.Identifier, sizeof version.file_id);
        std::memcpy(&version.file_id_high, id.FileId.Identifier + sizeof version.file_id, sizeof version.file_id_high);
    }
    return version;
}
