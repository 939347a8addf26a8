#include "engine/safe_replacement.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/content_digest.h"
#include "engine/file_error.h"
#include "engine/progress.h"
#include "engine/sudden_end.h"
#include "engine/temporary_file.h"
#include "engine/written_content.h"
#include "engine/windows/kept_metadata.h"
#include "engine/windows/rewrite_mark.h"
#include "engine/windows/system_error.h"
#include "engine/windows/system_path.h"

namespace {

namespace fs = std::filesystem;
using Holding = FileError::LeftBehind::Holding;

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t copy_piece_size = 64 * 1024;
// FILE_SUPPORTS_POSIX_UNLINK_RENAME (Windows 10, version 1809), which older
// SDK headers leave out.
constexpr DWORD posix_unlink_rename = 0x00000400;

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

// Copies all of `from`, read from its start, to where `to` stands, with
// `between_pieces` called after each report's worth of bytes (it may throw);
// 0, or the system's error code and whether the read failed.
DWORD copyAll(HANDLE from, HANDLE to, std::string& buffer, bool& reading,
              const std::function<void()>& between_pieces) {
    std::uint64_t offset = 0;
    std::uint64_t reported_at = 0;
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
        if (offset - reported_at >= bytes_between_reports) {
            reported_at = offset;
            between_pieces();
        }
    }
}

// The ContentDigest of the first `most` bytes of `file` (fewer where it ends
// sooner); false, with the system's error in `error`, when a read fails.
bool digestOf(HANDLE file, std::uint64_t most, std::string& buffer, std::uint64_t& digest, DWORD& error) noexcept {
    ContentDigest taken;
    for (std::uint64_t offset = 0; offset < most;) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        const auto asked = static_cast<DWORD>(std::min<std::uint64_t>(buffer.size(), most - offset));
        if (!ReadFile(file, buffer.data(), asked, &got, &at)) {
            error = GetLastError();
            if (error != ERROR_HANDLE_EOF) return false;
            break;
        }
        if (got == 0) break;
        taken.add(std::string_view(buffer.data(), got));
        offset += got;
    }
    digest = taken.value();
    return true;
}

bool toStart(HANDLE file) noexcept { return SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN); }

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

// A new file beside the file, given what the file keeps, takes its place by a
// rename; a file with several hard links is rewritten in place behind a
// backup copy.
struct SafeReplacement::Impl {
    Impl(const fs::path& file, const std::optional<FileVersion>& version_read);
    void replaceWithNewFile(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place);
    void rewriteInPlace(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place);
    void writeInPlace(const Producer& produce, std::uint64_t size);
    // Throws FileError (changed_during_rewrite), the backup kept, unless the
    // file holds just the `size` bytes written, whose digest is `digest`.
    void checkRewritten(HANDLE reader, std::uint64_t size, std::uint64_t digest, TemporaryFile& backup) const;
    // 0, or the system's error code; needs no memory beyond `buffer`.
    unsigned long restore(void* backup, std::string& buffer) noexcept;
    // Throws FileError (changed_by_another_program) unless the name and the
    // open file still reach the version expected, its bytes too where they
    // were digested.
    void checkUnchanged() const;
    void checkContent() const;
    // Whether no other program reads the file: only then is its former
    // content cut short once it has lost its name.
    bool readByNoOne() const noexcept;
    void freeFormerContent(const BetweenPieces& between_pieces) noexcept;

    fs::path file_;         // as the user named it, for the errors
    fs::path target_;       // the file itself, whole, as its folder spells it
    NativeFile writable_;   // the file, open while it is written or its place is taken
    FileVersion expected_;  // the version read, else the one found
    bool hard_linked_ = false;
    // Whether the volume renames a file over one that handles hold (POSIX
    // semantics): then the former content is held through the rename.
    bool renames_over_held_ = false;
};

SafeReplacement::SafeReplacement(const fs::path& file, const std::optional<FileVersion>& version_read)
    : impl_(std::make_unique<Impl>(file, version_read)) {}

SafeReplacement::~SafeReplacement() = default;

SafeReplacement::Impl::Impl(const fs::path& file, const std::optional<FileVersion>& version_read) : file_(file) {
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
        if (version_read && isMissing(error)) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "opening the file", error);
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(found.get(), &information)) {
        throw writeFailure(file_, "reading the attributes of the file", GetLastError());
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(found.get()) != FILE_TYPE_DISK) {
        throw FileError(file_, FileError::Kind::cannot_write, {.cause = "the file is not a regular file"});
    }
    expected_ = version_read.value_or(versionOf(found, file_));
    checkVersion(expected_, versionOf(found, file_), file_);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        throw FileError(file_, FileError::Kind::cannot_write, {.cause = "the file is read-only"});
    }
    DWORD error = 0;
    target_ = finalName(found.get(), named, error);
    if (target_.empty()) throw writeFailure(file_, "finding the file's own name", error);
    hard_linked_ = information.nNumberOfLinks > 1;
    // Taking its place needs the right to delete it, writing in place the
    // right to read and write it; either way no program may hold it unshared.
    const DWORD access =
        FILE_READ_ATTRIBUTES | READ_CONTROL | (hard_linked_ ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE | DELETE);
    writable_ = NativeFile(
        CreateFileW(target_.c_str(), access, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!writable_) throw writeFailure(file_, "opening the file for writing", GetLastError());
    DWORD volume_flags = 0;
    renames_over_held_ = !hard_linked_ && GetVolumeInformationByHandleW(writable_.get(), nullptr, 0, nullptr, nullptr,
                                                                        &volume_flags, nullptr, 0) &&
                         (volume_flags & posix_unlink_rename);
    // The name the system gives may reach another file: Wine's drops a
    // trailing dot or space (`x.txt.` beside `x.txt`).
    if (!sameFile(versionOf(writable_, file_), expected_)) {
        throw FileError(file_, FileError::Kind::cannot_write,
                        {.cause = "the system gives the file the name " + utf8Name(shownName(target_)) +
                                  ", which reaches another file"});
    }
    // Opened again right before the rename: meanwhile other programs that
    // share no deletion may open the file.
    if (!hard_linked_) writable_.close();
}

std::string SafeReplacement::leadingBytes(std::size_t count) const {
    const NativeFile file(CreateFileW(impl_->target_.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    std::string bytes(count, '\0');
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(count), &got, nullptr)) return {};
    bytes.resize(got);
    return bytes;
}

void SafeReplacement::write(const Producer& produce, const BetweenPieces& between_pieces, const InPlace& in_place) {
    if (impl_->hard_linked_) {
        impl_->rewriteInPlace(produce, between_pieces, in_place);
    } else {
        impl_->replaceWithNewFile(produce, between_pieces, in_place);
    }
}

void SafeReplacement::Impl::checkUnchanged() const {
    checkContent();
    const NativeFile now(
        CreateFileW(target_.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!now) {
        const DWORD error = GetLastError();
        if (isMissing(error)) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "reading the attributes of the file", error);
    }
    checkVersion(expected_, versionOf(now, file_), file_);
    FILE_STANDARD_INFO standard{};
    if (writable_ && GetFileInformationByHandleEx(writable_.get(), FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending) {
        throw changedMeanwhile(file_, "it is being deleted");
    }
}

// Read before the times are looked at, so that a change while it is read
// still shows in them where the clock moves.
void SafeReplacement::Impl::checkContent() const {
    if (!expected_.content) return;
    const NativeFile reader(CreateFileW(target_.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!reader) {
        const DWORD error = GetLastError();
        if (isMissing(error)) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "reading the file again", error);
    }
    std::string buffer(copy_piece_size, '\0');
    std::uint64_t digest = 0;
    DWORD error = 0;
    if (!digestOf(reader.get(), expected_.size, buffer, digest, error)) {
        throw writeFailure(file_, "reading the file again", error);
    }
    if (digest != *expected_.content) throw changedMeanwhile(file_, "its content has changed");
}

bool SafeReplacement::Impl::readByNoOne() const noexcept {
    // Refused while any other handle may read it; ours only writes.
    const NativeFile probe(CreateFileW(target_.c_str(), DELETE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
    return static_cast<bool>(probe);
}

// The new file is flushed every 64 MiB as it is written: one flush at the end
// would wait for all of a large file at once (about a second for 1 GiB).
void SafeReplacement::Impl::replaceWithNewFile(const Producer& produce, const BetweenPieces& between_pieces,
                                               const InPlace& in_place) {
    constexpr std::uint64_t flush_piece = 64 * 1024 * 1024;
    TemporaryFile temporary(file_, target_, "new", expected_);
    bool read_by_no_one = false;
    try {
        std::uint64_t written = 0;
        std::uint64_t flushed = 0;
        produce([&](std::string_view bytes) {
            temporary.write(bytes);
            written += bytes.size();
            if (written - flushed >= flush_piece) {
                temporary.sync();
                flushed = written;
            }
        });
        // For what the new file keeps, and where the volume renames over a
        // file that handles hold, to free the former content through it once
        // it has no name.
        writable_ = NativeFile(CreateFileW(target_.c_str(),
                                           FILE_READ_ATTRIBUTES | READ_CONTROL | (renames_over_held_ ? GENERIC_WRITE : 0),
                                           share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writable_) {
            const DWORD error = GetLastError();
            if (isMissing(error)) throw changedMeanwhile(file_, "it is gone");
            throw writeFailure(file_, "opening the file again", error);
        }
        keepMetadata(writable_.get(), temporary.handle());
        // Elsewhere none may hold it at the rename; and a deletion by another
        // program is done only once no handle holds the file (Wine does not
        // report it as pending), so that the check below sees it.
        if (!renames_over_held_) writable_.close();
        temporary.sync();
        between_pieces();
        // Nothing locks the name against other programs: this narrows the
        // time in which their change is lost to the one up to the rename.
        checkUnchanged();
        if (writable_ && !sameFile(versionOf(writable_, file_), expected_)) {
            throw changedMeanwhile(file_, "another file has taken its name");
        }
        read_by_no_one = readByNoOne();
        temporary.replace(target_, writable_);
    } catch (...) {
        writable_.close();
        if (const auto left = temporary.remove(Holding::new_content)) {
            throw FileError::amended(std::current_exception(), file_, "", {}, left);
        }
        throw;
    }
    in_place();
    if (writable_ && read_by_no_one) freeFormerContent(between_pieces);
    writable_.close();
}

// A large file freed whole holds the program while the file system frees it
// (0.6 s for 1 GiB on ext4): without a name now, reached by no other
// program, the former content is cut from its end a step at a time first.
void SafeReplacement::Impl::freeFormerContent(const BetweenPieces& between_pieces) noexcept {
    constexpr LONGLONG step = 16 * 1024 * 1024;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(writable_.get(), &size)) return;
    for (LONGLONG end = size.QuadPart; end > step;) {
        end -= step;
        FILE_END_OF_FILE_INFO information{};
        information.EndOfFile.QuadPart = end;
        if (!SetFileInformationByHandle(writable_.get(), FileEndOfFileInfo, &information, sizeof information)) return;
        try {
            between_pieces();
        } catch (...) {
            return;  // the new content is in place; what is left is freed at once
        }
    }
}

void SafeReplacement::Impl::rewriteInPlace(const Producer& produce, const BetweenPieces& between_pieces,
                                           const InPlace& in_place) {
    WrittenContent written(produce);
    const Producer produce_digested = [&](const Sink& sink) { written.produce(sink); };
    // For the look at what the file holds once written, which outlives the
    // handle that writes.
    const NativeFile reader(CreateFileW(target_.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!reader) {
        const DWORD error = GetLastError();
        if (isMissing(error)) throw changedMeanwhile(file_, "it is gone");
        throw writeFailure(file_, "opening the file for reading", error);
    }
    if (!sameFile(versionOf(reader, file_), expected_)) throw changedMeanwhile(file_, "another file has taken its name");
    // Taken now, so that putting the former content back needs no more memory.
    std::string buffer(copy_piece_size, '\0');

    const FileVersion owner = versionOf(writable_, file_);
    TemporaryFile backup(file_, target_, "unfinished-backup", owner);
    // From the first byte written over the file until its new content is whole and flushed.
    bool overwritten = false;
    const WholeOnSuddenEnd on_sudden_end([&] {
        // Failing, the backup, the only whole copy, stays.
        if (overwritten && restore(backup.handle(), buffer) != 0) return;
        backup.remove(Holding::former_content);
    });
    bool whole = false;
    try {
        bool reading = false;
        // Flushed as it goes, so that the flush below has little left.
        constexpr std::uint64_t flush_piece = 64 * 1024 * 1024;
        std::uint64_t copied = 0;
        std::uint64_t flushed = 0;
        const auto between_copied_pieces = [&] {
            copied += bytes_between_reports;
            if (copied - flushed >= flush_piece) {
                backup.sync();
                flushed = copied;
            }
            between_pieces();
        };
        if (const DWORD error = copyAll(writable_.get(), backup.handle(), buffer, reading, between_copied_pieces)) {
            throw writeFailure(file_, (reading ? "reading the file for a backup copy in " : "writing the backup copy ") +
                                          utf8Name(shownName(backup.path())), error);
        }
        backup.sync();
        whole = true;
        // The last stop point before the file is overwritten: a stop asked
        // during the copy leaves the file untouched.
        between_pieces();
        // The backup is of the version read, and that is still the file's.
        checkUnchanged();
        // Named only once it is whole: a file under a backup's name always
        // holds the whole former content, which the next run finds should
        // this one be cut off.
        backup.name("backup");
    } catch (...) {
        const auto left = backup.remove(Holding::former_content);
        if (left && whole) throw FileError::amended(std::current_exception(), file_, "", {}, left);
        if (left) {
            throw FileError::amended(std::current_exception(), file_,
                                     "an unfinished copy of part of its former content, " + utf8Name(left->file) +
                                         " (" + std::to_string(left->size) + " bytes), could not be removed");
        }
        throw;
    }

    // Marked only now, after the last look at its version.
    std::optional<RewriteMark> mark;
    try {
        mark.emplace(writable_.get(), target_, backup.path(), owner, file_);
    } catch (...) {
        if (const auto left = backup.remove(Holding::former_content)) {
            throw FileError::amended(std::current_exception(), file_, "", {}, left);
        }
        throw;
    }

    try {
        overwritten = true;
        writeInPlace(produce_digested, written.size());
        overwritten = false;
    } catch (...) {
        // Whatever stopped the write, the former content goes back in place.
        const std::exception_ptr failure = std::current_exception();
        if (const DWORD error = restore(backup.handle(), buffer)) {
            mark->keep();
            const fs::path kept = shownName(backup.keep());
            throw FileError::amended(failure, file_,
                                     "putting the former content back failed too (" + describeSystemError(error) +
                                         "); it is kept in " + utf8Name(kept),
                                     kept);
        }
        if (const auto left = backup.remove(Holding::former_content)) {
            throw FileError::amended(failure, file_, "", {}, left);
        }
        throw;
    }
    in_place();
    checkRewritten(reader.get(), written.size(), written.digest(), backup);
    if (const auto left = backup.remove(Holding::former_content)) {
        throw FileError(file_, FileError::Kind::copy_left_behind,
                        {.cause = left->cause, .kept_backup = left->file, .left_behind = left});
    }
}

// The file is set to its new size first rather than cut at the end: what
// another program appends meanwhile then lands after the new content, where
// it is neither overwritten nor cut off, and checkRewritten finds it.
void SafeReplacement::Impl::writeInPlace(const Producer& produce, std::uint64_t size) {
    const HANDLE file = writable_.get();
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end)) {
        throw writeFailure(file_, "setting the size of the file", GetLastError());
    }
    if (!toStart(file)) throw writeFailure(file_, "rewinding the file", GetLastError());
    produce([&](std::string_view bytes) {
        if (const DWORD error = writeAll(file, bytes)) throw writeFailure(file_, "writing the file", error);
    });
    if (!FlushFileBuffers(file)) throw writeFailure(file_, "flushing the file", GetLastError());
    if (const DWORD error = writable_.close()) throw writeFailure(file_, "closing the file", error);
}

void SafeReplacement::Impl::checkRewritten(HANDLE reader, std::uint64_t size, std::uint64_t digest,
                                           TemporaryFile& backup) const {
    LARGE_INTEGER now{};
    if (!GetFileSizeEx(reader, &now)) throw writeFailure(file_, "reading the size of the file", GetLastError());
    std::string buffer(copy_piece_size, '\0');
    std::uint64_t found = 0;
    DWORD error = 0;
    if (!digestOf(reader, size, buffer, found, error)) throw writeFailure(file_, "reading the file again", error);
    const auto now_size = static_cast<std::uint64_t>(now.QuadPart);
    const bool written_whole = now_size >= size && found == digest;
    if (written_whole && now_size == size) return;
    throw changedDuringRewrite(file_, size, now_size, written_whole, shownName(backup.keep()));
}

unsigned long SafeReplacement::Impl::restore(void* backup, std::string& buffer) noexcept {
    if (!writable_) {
        writable_ = NativeFile(CreateFileW(target_.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writable_) return GetLastError();
    }
    const HANDLE file = writable_.get();
    bool reading = false;
    if (!toStart(file)) return GetLastError();
    if (const DWORD error = copyAll(backup, file, buffer, reading, [] {})) return error;
    if (!SetEndOfFile(file) || !FlushFileBuffers(file)) return GetLastError();
    return writable_.close();
}
