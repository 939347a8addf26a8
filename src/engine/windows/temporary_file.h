#pragma once

#include <filesystem>
#include <string_view>

#include "native_file.h"

// A name beside `beside` that no file has yet: `.<name of beside>.<kind>-XXXXXX`.
std::filesystem::path unusedNameBeside(const std::filesystem::path& beside, std::string_view kind);

// A new file with a unique name beside another, deleted again when it goes
// out of scope unless it has taken its target's place.
class TemporaryFile {
public:
    // Creates `.<name of beside>.<kind>-XXXXXX` in the same folder, open for
    // writing and shared with no one. Throws FileError (cannot_write) naming `reported`.
    TemporaryFile(const std::filesystem::path& reported, const std::filesystem::path& beside, std::string_view kind);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

    void write(std::string_view bytes);
    // Flushes to disk and closes; a late write error shows up here.
    void flushAndClose();
    // Puts the file in place of `target`, which keeps its attributes, security,
    // streams and creation time; afterwards nothing is deleted. The former
    // content passes through the name `backup` and is gone once all is done;
    // a failure leaves it under the target's name, or says where it is kept.
    void replace(const std::filesystem::path& target, const std::filesystem::path& backup);
    // Gives the file the name `target`, which must not exist.
    void moveTo(const std::filesystem::path& target);

private:
    std::filesystem::path reported_;
    std::filesystem::path path_;
    NativeFile file_;
};
