/*
 * Builds the two refusals and returns them for the caller to throw; each carries the backup's path
 * as a value of its own besides naming it in the message.
 */
#include "engine/interrupted_rewrite.h"

namespace fs = std::filesystem;

FileError rewriteCutOff(const fs::path& file, const fs::path& backup) {
    return FileError(file, FileError::Kind::interrupted_rewrite_found,
                     {.cause = "its whole former content is in " + utf8Name(backup), .kept_backup = backup});
}

FileError rewriteUnderWay(const fs::path& file, const fs::path& backup) {
    return FileError(file, FileError::Kind::rewrite_under_way,
                     {.cause = "its backup " + utf8Name(backup) + " is held by a live run", .kept_backup = backup});
}
