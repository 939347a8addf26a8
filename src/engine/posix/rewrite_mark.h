#pragma once

#include <filesystem>
#include <optional>

#include "engine/file_version.h"
#include "engine/native_file.h"

// The mark of a rewrite in place on the file itself, whatever name reaches
// it: the backup's whole path in the extended attribute
// `user.replace-content.backup`. Setting or clearing it changes the file's
// status-change time, so it is set after the last check of the file's version.
class RewriteMark {
public:
    // Sets the mark naming `backup` on the open file `fd`, unless the file
    // system keeps no user attributes. A mark already there that names a
    // backup still beside throws that refusal (rewriteUnderWay or
    // rewriteCutOff); other failures throw FileError (cannot_write), all
    // naming `reported`.
    RewriteMark(int fd, const std::filesystem::path& backup, const std::filesystem::path& reported);
    // Clears the mark unless it is kept.
    ~RewriteMark();
    RewriteMark(const RewriteMark&) = delete;
    RewriteMark& operator=(const RewriteMark&) = delete;

    // Leaves the mark, for a backup that stays as the only whole copy.
    void keep() noexcept { kept_ = true; }

private:
    NativeFile file_;  // a handle of its own on the marked file; empty when unmarked
    bool kept_ = false;
};

struct RewriteMarkReading {
    bool supported = true;                   // whether the file system keeps marks
    std::optional<std::filesystem::path> backup;  // the backup named, if marked
};

RewriteMarkReading readRewriteMark(int fd);
void clearRewriteMark(int fd) noexcept;

// Whether `backup` is still there, a regular file, and by its name a backup of `file`.
bool isBackupOf(const std::filesystem::path& backup, const FileVersion& file);

// Throws the refusal for a file whose backup `backup` is found: rewriteUnderWay
// while a live run holds it, else rewriteCutOff.
[[noreturn]] void refuseForBackup(const std::filesystem::path& reported, const std::filesystem::path& backup);
