#pragma once

#include <filesystem>

#include "engine/file_error.h"

// A rewrite in place keeps the file's whole former content in a backup,
// `.<name>.backup-<identity>-XXXXXX` beside the file behind any links,
// named only once whole, held by a lock (a handle shared with no one on
// Windows) for as long as its run lives, and removed only when the rewrite
// is finished or undone. While it lasts, the file itself carries a mark
// naming the backup (an extended attribute; a data stream on Windows), so
// that any name of the file leads to it.
//
// Called before a file is read: throws FileError naming `file` and the
// backup when the file's rewrite in place was cut off by a death
// (interrupted_rewrite_found: the file may be torn) or is under way in a
// live run (rewrite_under_way). A mark whose backup is gone, or belongs to
// another file, is cleared. Where the file system keeps no marks, backups
// beside the file that bear its identity are looked for instead; a backup
// beside another of its names in another folder is not seen then. New files
// of dead runs for this file (`.<name>.new-<identity>-XXXXXX`, whose
// content no one will use) are removed where this platform names them.
// What cannot be opened or listed is not refused here.
void refuseInterruptedRewrite(const std::filesystem::path& file);

// The refusals, with `backup` named.
FileError rewriteCutOff(const std::filesystem::path& file, const std::filesystem::path& backup);
FileError rewriteUnderWay(const std::filesystem::path& file, const std::filesystem::path& backup);
