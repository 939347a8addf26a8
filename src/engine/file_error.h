#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// A path as UTF-8, for messages: path::string() would use the ANSI code page
// on Windows and fail on names outside it.
std::string utf8Name(const std::filesystem::path& path);

// The one failure of the file operations: which file, what failed, and why.
class FileError : public std::runtime_error {
public:
    enum class Kind {
        cannot_open,            // missing, not a regular file, no permission
        cannot_read,            // an I/O error while reading
        binary_file,            // NUL bytes and no UTF-16/UTF-32 byte-order mark
        unknown_encoding,       // the converter has no encoding by that name
        invalid_bytes,          // bytes not valid in the encoding (byte_offset set)
        unencodable_character,  // a character the encoding lacks (line, character set)
        cannot_write,           // opening, writing, syncing or renaming failed
        held_by_another_program,  // another program has the file open (or mapped into
                                  // its memory) and the system refuses the write for it:
                                  // left as it is; the cause names the step
        copy_left_behind,       // the new content is in place, but a copy of the former
                                // content could not be removed (kept_backup names it)
        changed_by_another_program,  // changed, moved or deleted between the read and the
                                     // write: left as it is, nothing made beside it
        changed_during_rewrite,      // written in place, but another program changed it too
                                     // meanwhile (byte_offset: where its appended bytes
                                     // begin): left as it is, kept_backup names the copy
                                     // of the former content
        interrupted_rewrite_found,   // beside it lies the backup of a rewrite in place that
                                     // was cut off: the file may be torn (kept_backup names it)
        rewrite_under_way,           // another run is rewriting it in place now: left as it
                                     // is (kept_backup names that run's backup)
    };

    // A temporary or backup file of this program's that could not be removed.
    struct LeftBehind {
        enum class Holding { new_content, former_content };  // the whole former content
        std::filesystem::path file;
        std::uint64_t size = 0;
        Holding holds = Holding::new_content;
        std::string cause{};  // why it stays, in the system's words
    };

    struct Details {
        std::string cause{};                      // errno text or a short description
        std::string encoding{};                   // the converter's name, when it matters
        std::optional<std::uint64_t> byte_offset{};
        std::optional<std::uint64_t> line{};      // counted from 1
        std::optional<char32_t> character{};
        // Set when a failed write could not put the former content back, or
        // when its copy could not be removed: it is here.
        std::filesystem::path kept_backup{};
        // With any kind: a file of this program's that stays beside the file.
        std::optional<LeftBehind> left_behind{};
    };

    FileError(std::filesystem::path file, Kind kind, Details details);

    const std::filesystem::path& file() const noexcept { return file_; }
    Kind kind() const noexcept { return kind_; }
    const Details& details() const noexcept { return details_; }

    // Convenience for the common case: errno's text as the cause.
    static FileError fromErrno(std::filesystem::path file, Kind kind, int error_number);
    // What a caught failure says: itself when it is a FileError, else a failed
    // write of `file` with the exception's text (or an interruption) as cause.
    static FileError of(const std::exception_ptr& failure, std::filesystem::path file);
    // What a caught failure says (as `of`), with `more` added to its cause,
    // and the copy that keeps the former content or the file left behind
    // named when there is one.
    static FileError amended(const std::exception_ptr& failure, std::filesystem::path file, const std::string& more,
                             const std::filesystem::path& kept_backup = {},
                             const std::optional<LeftBehind>& left = std::nullopt);

private:
    std::filesystem::path file_;
    Kind kind_;
    Details details_;
};
