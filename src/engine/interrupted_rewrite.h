#pragma once

#include <filesystem>

// A rewrite in place names its backup `.<name>.backup-XXXXXX` beside the file
// only once the backup is whole, and removes it only when the rewrite is
// finished or undone. Such a backup found beside a file therefore means a
// rewrite cut off by a death: the file may be torn, and the backup holds its
// whole former content. Throws FileError (interrupted_rewrite_found) naming
// `file` and the backup. A folder that cannot be listed is not refused here.
void refuseInterruptedRewrite(const std::filesystem::path& file);
