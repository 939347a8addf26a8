#pragma once

#include <filesystem>
#include <optional>

#include "engine/file_version.h"

// The mark of a rewrite in place on the file itself, whatever name reaches
// it: the backup's whole name in the file's data stream
// `replace-content.backup`. Files are whole names in the \\?\ form.
class RewriteMark {
public:
    // Marks `target`, open as `file`, with `backup`, unless its volume keeps
    // no named streams. A mark already there that names a backup of the file
    // still beside it throws that refusal (rewriteUnderWay or
    // rewriteCutOff); other failures throw FileError (cannot_write), all
    // naming `reported`.
    RewriteMark(void* file, const std::filesystem::path& target, const std::filesystem::path& backup,
                const FileVersion& owner, const std::filesystem::path& reported);
    // Clears the mark unless it is kept.
    ~RewriteMark();
    RewriteMark(const RewriteMark&) = delete;
    RewriteMark& operator=(const RewriteMark&) = delete;

    // Leaves the mark, for a backup that stays as the only whole copy.
    void keep() noexcept { kept_ = true; }

private:
    std::filesystem::path target_;  // empty when unmarked
    bool kept_ = false;
};

struct RewriteMarkReading {
    bool supported = true;                        // whether the volume keeps marks
    std::optional<std::filesystem::path> backup;  // the backup named, if marked
};

// The mark on `target`, open as `file`.
RewriteMarkReading readRewriteMark(void* file, const std::filesystem::path& target);
void clearRewriteMark(const std::filesystem::path& target) noexcept;

// Whether `backup` is still there, a file, and by its name a backup of `file`.
bool isBackupOf(const std::filesystem::path& backup, const FileVersion& file);

// Throws the refusal for a file whose backup `backup` is found: rewriteUnderWay
// while a live run holds it (unshared), else rewriteCutOff.
[[noreturn]] void refuseForBackup(const std::filesystem::path& reported, const std::filesystem::path& backup);
