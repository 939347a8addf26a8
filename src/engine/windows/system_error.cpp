/*
 * Turns Windows error codes into message text and into FileError values. A code is first mapped to
 * an errno for the C library's words, then tested for another program's hold on the file, and
 * otherwise described by the system's own message with the number added. writeFailure tests for
 * such a hold before anything else, because it decides the kind of the error and not just its
 * wording.
 */
#include "engine/windows/system_error.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

#include "engine/windows/wide_text.h"

namespace {

// 0, which is no errno value, means no counterpart and makes describeSystemError try its next
// source of words.
int errnoFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    default:
        return 0;
    }
}

// What the system answers when another program's handle or mapping stands in the way.
bool heldByAnotherProgram(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_USER_MAPPED_FILE;
}

}  // namespace

std::string describeSystemError(unsigned long error) {
    if (const int error_number = errnoFor(error)) return std::strerror(error_number);
    if (heldByAnotherProgram(error)) return "another program has the file open";
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Stands alone when the system has no text for the code; otherwise it follows in brackets, so
    // 87 gives "The parameter is incorrect (Windows error 87)" once the final stop and line break
    // are stripped.
    std::string described = "Windows error " + std::to_string(error);
    if (length > 0) {
        std::wstring wide(text, length);
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.')) wide.pop_back();
        described = toUtf8(wide) + " (" + described + ")";
    }
    // FormatMessageW allocated the text; after a failure the pointer is still null, which
    // LocalFree accepts.
    LocalFree(text);
    return described;
}

FileError writeFailure(const std::filesystem::path& reported, const std::string& step, unsigned long error) {
    if (heldByAnotherProgram(error)) return FileError(reported, FileError::Kind::held_by_another_program, {.cause = step});
    return FileError(reported, FileError::Kind::cannot_write, {.cause = step + ": " + describeSystemError(error)});
}
