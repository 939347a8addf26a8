/*
 * Decides whether a file is still the version that was read, by comparing two records field by
 * field and throwing at the first difference.
 */
#include "engine/file_version.h"

bool sameFile(const FileVersion& one, const FileVersion& other) noexcept {
    return one.device == other.device && one.file_id == other.file_id && one.file_id_high == other.file_id_high;
}

FileError changedMeanwhile(const std::filesystem::path& file, const std::string& how) {
    return FileError(file, FileError::Kind::changed_by_another_program, {.cause = how});
}

void checkVersion(const FileVersion& expected, const FileVersion& now, const std::filesystem::path& file) {
    // Identity comes first, as another file's size and times prove nothing. The status-change time
    // comes last: a change of content moves it too, and the earlier checks name that more exactly.
    if (!sameFile(expected, now)) throw changedMeanwhile(file, "another file has taken its name");
    if (now.size != expected.size) throw changedMeanwhile(file, "its size has changed");
    if (now.modified != expected.modified) {
        throw changedMeanwhile(file, std::string("its ") + modified_time_name + " has changed");
    }
    if (now.changed != expected.changed) {
        throw changedMeanwhile(file, std::string("its ") + changed_time_name +
                                         " has changed (its permissions, owner, attributes or content were changed)");
    }
}

bool timesMayHideChange(const FileVersion& version, std::int64_t now) {
    constexpr std::int64_t coarsest_clock_seconds = 2;
    // With now at 10 s, a change time of 8 s gives false, 8.5 s or 11 s true.
    return version.changed == 0 || version.changed > now - coarsest_clock_seconds * clock_units_per_second;
}
