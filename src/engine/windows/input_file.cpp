/*
 * Opens a disk file for shared sequential reading and takes its size once, at opening. Successive
 * readSome calls advance the handle's own position, while leadingBytes reads from offset 0 and
 * then restores that position, so a look at the start can come between reads. System failures
 * become FileError with the path as given, not the whole name used for opening.
 */
#include "engine/input_file.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/file_error.h"
#include "engine/windows/system_error.h"
#include "engine/windows/system_path.h"

namespace {

FileError failure(const std::filesystem::path& file, FileError::Kind kind, DWORD error) {
    return FileError(file, kind, {.cause = describeSystemError(error)});
}

}  // namespace

InputFile::InputFile(std::filesystem::path file) : path_(std::move(file)) {
    const std::filesystem::path whole = wholeName(path_);
    const DWORD attributes = GetFileAttributesW(whole.c_str());
    // A directory is caught here because CreateFileW without FILE_FLAG_BACKUP_SEMANTICS would only
    // report denied access. If the attributes cannot be read, the opening below reports why.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw FileError::fromErrno(path_, FileError::Kind::cannot_open, EISDIR);
    }
    // Others may go on reading, writing and even renaming it meanwhile, as on other systems.
    fd_ = NativeFile(CreateFileW(whole.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!fd_) throw failure(path_, FileError::Kind::cannot_open, GetLastError());
    if (GetFileType(fd_.get()) != FILE_TYPE_DISK) {
        throw FileError(path_, FileError::Kind::cannot_open, {.cause = "not a regular file"});
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(fd_.get(), &size)) throw failure(path_, FileError::Kind::cannot_open, GetLastError());
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t InputFile::readSome(char* into, std::size_t most) {
    DWORD got = 0;
    // ReadFile counts in a DWORD, so one call asks for at most 1 GiB; a result of 0 for a nonzero
    // request means the end.
    const auto asked = static_cast<DWORD>(std::min<std::size_t>(most, 1u << 30));
    if (!ReadFile(fd_.get(), into, asked, &got, nullptr)) {
        throw failure(path_, FileError::Kind::cannot_read, GetLastError());
    }
    return got;
}

std::string InputFile::leadingBytes(std::size_t most) {
    // A read at an offset moves the position here: it is put back afterwards.
    LARGE_INTEGER position{};
    const LARGE_INTEGER start{};
    if (!SetFilePointerEx(fd_.get(), start, &position, FILE_CURRENT)) {
        throw failure(path_, FileError::Kind::cannot_read, GetLastError());
    }
    std::string bytes(most, '\0');
    std::size_t filled = 0;
    while (filled < most) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(filled);
        DWORD got = 0;
        if (!ReadFile(fd_.get(), bytes.data() + filled, static_cast<DWORD>(most - filled), &got, &at)) {
            const DWORD error = GetLastError();
            // With an explicit offset, a read at the end fails with this code instead of giving 0
            // bytes.
            if (error == ERROR_HANDLE_EOF) break;
            throw failure(path_, FileError::Kind::cannot_read, error);
        }
        if (got == 0) break;
        filled += got;
    }
    // For most = 100 and a 30-byte file, 30 bytes remain.
    bytes.resize(filled);
    if (!SetFilePointerEx(fd_.get(), position, nullptr, FILE_BEGIN)) {
        throw failure(path_, FileError::Kind::cannot_read, GetLastError());
    }
    return bytes;
}
