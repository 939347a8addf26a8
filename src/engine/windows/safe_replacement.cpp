#include "safe_replacement.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "system_error.h"
#include "system_path.h"
#include "temporary_file.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t copy_piece_size = 64 * 1024;

// 0, or the system's error code.
DWORD writeAll(HANDLE file, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(file, bytes.data(), part, &written, nullptr)) return GetLastError();
        bytes.remove_prefix(written);
    }
    return 0;
}

// Copies all of `from`, read from its start, to where `to` stands; 0, or the
// system's error code and whether the read failed.
DWORD copyAll(HANDLE from, HANDLE to, std::string& buffer, bool& reading) noexcept {
    std::uint64_t offset = 0;
    for (;;) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) return 0;
            reading = true;
            return error;
        }
        if (got == 0) return 0;
        if (const DWORD error = writeAll(to, std::string_view(buffer.data(), got))) {
            reading = false;
            return error;
        }
        offset += got;
    }
}

bool toStart(HANDLE file) noexcept { return SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN); }

}  // namespace

SafeReplacement::SafeReplacement(const fs::path& file, const std::optional<FileVersion>& version_read)
    : file_(file), version_read_(version_read) {
    const fs::path named = wholeName(file_);
    // A colon in a name selects a data stream of a file, which no new file can replace.
    if (named.filename().native().find(L':') != std::wstring::npos) {
        throw FileError(file_, FileError::Kind::cannot_write,
                        {.cause = "the name holds a ':' and so names a data stream of a file, not a file"});
    }
    // Opened for its attributes only, which no other program's sharing refuses.
    const NativeFile found(CreateFileW(named.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!found) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {  // gone since it was read: created anew
            target_ = named;
            return;
        }
        throw writeFailure(file_, "opening the file", error);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(found.get(), &information)) {
        throw writeFailure(file_, "reading the attributes of the file", GetLastError());
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(found.get()) != FILE_TYPE_DISK) {
        throw FileError(file_, FileError::Kind::cannot_write, {.cause = "the file is not a regular file"});
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        throw FileError(file_, FileError::Kind::cannot_write, {.cause = "the file is read-only"});
    }
    DWORD error = 0;
    target_ = finalName(found.get(), named, error);
    if (target_.empty()) throw writeFailure(file_, "finding the file's own name", error);
    hard_linked_ = information.nNumberOfLinks > 1;
    // Taking its place needs the right to delete it, writing in place only
    // the right to write; either way no program may hold it unshared.
    writable_ = NativeFile(CreateFileW(target_.c_str(), hard_linked_ ? GENERIC_WRITE : GENERIC_WRITE | DELETE,
                                       share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writable_) throw writeFailure(file_, "opening the file for writing", GetLastError());
    if (!hard_linked_) writable_.close();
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

void SafeReplacement::write(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place) {
    if (hard_linked_) {
        rewriteInPlace(produce, in_place);
    } else {
        replaceWithNewFile(produce, between_pieces, in_place);
    }
}

// The new file is flushed every 64 MiB as it is written: one flush at the end
// would wait for all of a large file at once (about a second for 1 GiB).
void SafeReplacement::replaceWithNewFile(const Producer& produce, const BetweenPieces& between_pieces,
                                         const InPlace& in_place) {
    constexpr std::uint64_t flush_piece = 64 * 1024 * 1024;
    TemporaryFile temporary(file_, target_, "new");
    try {
        std::uint64_t written = 0;
        std::uint64_t flushed = 0;
        produce([&](std::string_view bytes) {
            temporary.write(bytes);
            written += bytes.size();
            if (written - flushed >= flush_piece) {
                temporary.flush();
                flushed = written;
            }
        });
        temporary.flushAndClose();
        between_pieces();
        // The replace frees the former content between pieces after the new
        // content is in place: no stop from here on.
        in_place();
        if (exists_) {
            temporary.replace(target_, unusedNameBeside(target_, "former"), between_pieces);
        } else {
            temporary.moveTo(target_);
        }
    } catch (...) {
        if (const DWORD error = temporary.discard()) {
            throw withMore(std::current_exception(), "; the unfinished new file " + utf8Name(shownName(temporary.path())) +
                                                         " could not be removed (" + describeSystemError(error) + ")");
        }
        throw;
    }
}

void SafeReplacement::rewriteInPlace(const Producer& produce, const InPlace& in_place) {
    // A dry run finds a character the encoding lacks before the file changes.
    produce([](std::string_view) {});
    // Taken now, so that putting the former content back needs no more memory.
    std::string buffer(copy_piece_size, '\0');

    const NativeFile reader(CreateFileW(target_.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!reader) throw writeFailure(file_, "reading the file for a backup copy", GetLastError());
    TemporaryFile backup(file_, target_, "backup");
    bool reading = false;
    if (const DWORD error = copyAll(reader.get(), backup.handle(), buffer, reading)) {
        throw writeFailure(file_, (reading ? "reading the file for a backup copy in " : "writing the backup copy ") +
                                      utf8Name(shownName(backup.path())), error);
    }
    backup.flush();

    try {
        writeInPlace(produce);
    } catch (...) {
        // Whatever stopped the write, the former content goes back in place.
        const std::exception_ptr failure = std::current_exception();
        if (const DWORD error = restore(backup.handle(), buffer)) {
            const fs::path kept = shownName(backup.keep());
            throw withMore(failure, "; putting the former content back failed too (" + describeSystemError(error) +
                                        "); it is kept in " + utf8Name(kept), kept);
        }
        if (const DWORD error = backup.discard()) {
            throw withMore(failure, "; the backup copy " + utf8Name(shownName(backup.path())) +
                                        " could not be removed (" + describeSystemError(error) + ")");
        }
        throw;
    }
    in_place();
    if (const DWORD error = backup.discard()) {
        throw FileError(file_, FileError::Kind::copy_left_behind,
                        {.cause = "removing " + utf8Name(shownName(backup.path())) + ": " + describeSystemError(error),
                         .kept_backup = shownName(backup.path())});
    }
}

void SafeReplacement::writeInPlace(const Producer& produce) {
    const HANDLE file = writable_.get();
    if (!toStart(file)) throw writeFailure(file_, "rewinding the file", GetLastError());
    produce([&](std::string_view bytes) {
        if (const DWORD error = writeAll(file, bytes)) throw writeFailure(file_, "writing the file", error);
    });
    if (!SetEndOfFile(file)) throw writeFailure(file_, "setting the end of the file", GetLastError());
    if (!FlushFileBuffers(file)) throw writeFailure(file_, "flushing the file", GetLastError());
    if (const DWORD error = writable_.close()) throw writeFailure(file_, "closing the file", error);
}

unsigned long SafeReplacement::restore(void* backup, std::string& buffer) noexcept {
    if (!writable_) {
        writable_ = NativeFile(CreateFileW(target_.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writable_) return GetLastError();
    }
    const HANDLE file = writable_.get();
    bool reading = false;
    if (!toStart(file)) return GetLastError();
    if (const DWORD error = copyAll(backup, file, buffer, reading)) return error;
    if (!SetEndOfFile(file) || !FlushFileBuffers(file)) return GetLastError();
    return writable_.close();
}

FileError SafeReplacement::withMore(const std::exception_ptr& failure, const std::string& more,
                                    const fs::path& kept_backup) const {
    FileError::Kind kind = FileError::Kind::cannot_write;
    FileError::Details details;
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& error) {
        kind = error.kind();
        details = error.details();
    } catch (const std::exception& error) {
        details.cause = error.what();
    } catch (...) {
        details.cause = "the write was interrupted";
    }
    details.cause += more;
    if (!kept_backup.empty()) details.kept_backup = kept_backup;
    return FileError(file_, kind, std::move(details));
}
