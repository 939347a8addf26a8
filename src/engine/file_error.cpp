/*
 * Builds the exception that the file operations fail with, its text composed once, at
 * construction, from the path, the kind and the details. `of` turns a caught failure of another
 * type into one, and `amended` goes through `of`, adds to the details and constructs a new object,
 * so that the text and the stored details agree.
 */
#include "engine/file_error.h"

#include <cstring>
#include <utility>

namespace {

const char* describe(FileError::Kind kind) {
    switch (kind) {
    case FileError::Kind::cannot_open: return "cannot open";
    case FileError::Kind::cannot_read: return "cannot read";
    case FileError::Kind::binary_file: return "binary file";
    case FileError::Kind::unknown_encoding: return "unknown encoding";
    case FileError::Kind::invalid_bytes: return "invalid bytes";
    case FileError::Kind::unencodable_character: return "character cannot be encoded";
    case FileError::Kind::cannot_write: return "cannot write";
    case FileError::Kind::held_by_another_program: return "cannot write: another program has the file open";
    case FileError::Kind::copy_left_behind: return "rewritten, but the copy of its former content is left behind";
    case FileError::Kind::changed_by_another_program:
        return "changed by another program since it was read; left as it is";
    case FileError::Kind::changed_during_rewrite:
        return "rewritten in place, but changed by another program meanwhile; left as it is, its former content kept";
    case FileError::Kind::interrupted_rewrite_found:
        return "an earlier rewrite in place was cut off; the file may be torn";
    case FileError::Kind::rewrite_under_way: return "another run is rewriting it in place now; left as it is";
    }
    return "failed";
}

// Of the details only the cause and the file left behind enter the text, as in "a.txt: cannot
// write: disk full; left behind: b.tmp (12 bytes, the new content)". The rest is read through
// details().
std::string message(const std::filesystem::path& file, FileError::Kind kind,
                    const FileError::Details& details) {
    std::string text = utf8Name(file) + ": " + describe(kind);
    if (!details.cause.empty()) text += ": " + details.cause;
    if (const auto& left = details.left_behind) {
        text += "; left behind: " + utf8Name(left->file) + " (" + std::to_string(left->size) + " bytes, " +
                (left->holds == FileError::LeftBehind::Holding::former_content ? "the whole former content"
                                                                               : "the new content") +
                ")";
    }
    return text;
}

}  // namespace

std::string utf8Name(const std::filesystem::path& path) {
    // u8string() yields char8_t, which does not convert to std::string by itself, hence the copy
    // by iterators.
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// The base is initialised first, so the message reads the parameters before the members move from
// them.
FileError::FileError(std::filesystem::path file, Kind kind, Details details)
    : std::runtime_error(message(file, kind, details)),
      file_(std::move(file)),
      kind_(kind),
      details_(std::move(details)) {}

FileError FileError::fromErrno(std::filesystem::path file, Kind kind, int error_number) {
    return FileError(std::move(file), kind, Details{.cause = std::strerror(error_number)});
}

// `failure` must hold an exception. `file` goes unused when that is a FileError, which keeps its
// own file and kind; its handler must stand before the one for std::exception, its base.
FileError FileError::of(const std::exception_ptr& failure, std::filesystem::path file) {
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& error) {
        return error;
    } catch (const std::exception& error) {
        return FileError(std::move(file), Kind::cannot_write, {.cause = error.what()});
    } catch (...) {
        return FileError(std::move(file), Kind::cannot_write, {.cause = "the write was interrupted"});
    }
}

FileError FileError::amended(const std::exception_ptr& failure, std::filesystem::path file, const std::string& more,
                             const std::filesystem::path& kept_backup, const std::optional<LeftBehind>& left) {
    // `file` is copied here because the result is named by it below, whichever file the caught
    // error named.
    const FileError error = of(failure, file);
    Details details = error.details();
    // "disk full" with "copy kept" becomes "disk full; copy kept"; when either is empty, the other
    // stands without a separator.
    if (details.cause.empty()) {
        details.cause = more;
    } else if (!more.empty()) {
        details.cause = details.cause + "; " + more;
    }
    if (!kept_backup.empty()) details.kept_backup = kept_backup;
    if (left) details.left_behind = left;
    return FileError(std::move(file), error.kind(), std::move(details));
}
