#include "safe_replacement.h"

#include <windows.h>

#include "engine/file_error.h"
#include "native_file.h"
#include "system_error.h"
#include "temporary_file.h"

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

SafeReplacement::SafeReplacement(const std::filesystem::path& file) : file_(file) {
    std::error_code error_code;
    target_ = std::filesystem::absolute(file_, error_code);
    if (error_code) throw writeFailure(file_, "finding the file's full name", static_cast<DWORD>(error_code.value()));
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return;  // gone since it was read: created anew
        throw writeFailure(file_, "reading the attributes of the file", error);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw FileError(file_, FileError::Kind::cannot_write, {.cause = "the file is not a regular file"});
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        throw FileError(file_, FileError::Kind::cannot_write, {.cause = "the file is read-only"});
    }
    // Taking its place needs the right to delete it, and no program holding it unshared.
    const NativeFile probe(CreateFileW(target_.c_str(), GENERIC_WRITE | DELETE, share_all, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) throw writeFailure(file_, "opening the file for writing", GetLastError());
    exists_ = true;
}

std::string SafeReplacement::leadingBytes(std::size_t count) const {
    const NativeFile file(CreateFileW(target_.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    std::string bytes(count, '\0');
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(count), &got, nullptr)) return {};
    bytes.resize(got);
    return bytes;
}

void SafeReplacement::write(const Producer& produce) {
    TemporaryFile temporary(file_, target_, "new");
    produce([&](std::string_view bytes) { temporary.write(bytes); });
    temporary.flushAndClose();
    if (exists_) {
        temporary.replace(target_, unusedNameBeside(target_, "former"));
    } else {
        temporary.moveTo(target_);
    }
}
