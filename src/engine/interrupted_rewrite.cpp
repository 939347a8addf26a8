#include "engine/interrupted_rewrite.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "engine/file_error.h"

namespace fs = std::filesystem;

void refuseInterruptedRewrite(const fs::path& file) {
    std::error_code error;
    // The backup lies beside the file that links lead to.
    const fs::path target = fs::canonical(file, error);
    if (error) return;
    // Beside names of at most 200 units, as the backup's is cut to.
    const fs::path::string_type name = target.filename().native();
    fs::path::string_type prefix(1, '.');
    prefix += name.substr(0, std::min<std::size_t>(name.size(), 200));
    for (const char kind : std::string_view(".backup-")) prefix += static_cast<fs::path::value_type>(kind);
    constexpr std::size_t suffix_length = 6;
    for (fs::directory_iterator entry(target.parent_path(), error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path found_name = entry->path().filename();
        const fs::path::string_type& found = found_name.native();
        if (found.size() == prefix.size() + suffix_length && found.starts_with(prefix)) {
            throw FileError(file, FileError::Kind::interrupted_rewrite_found,
                            {.cause = "its whole former content is in " + utf8Name(entry->path()),
                             .kept_backup = entry->path()});
        }
    }
}
