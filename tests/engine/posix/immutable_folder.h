#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <utility>

#include "engine/native_file.h"

// A folder whose immutable flag a test sets: nothing in it can then be made,
// renamed or removed, not even by root. The flag is cleared again whatever
// the test's end, so that the folder can be removed.
class ImmutableFolder {
public:
    explicit ImmutableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~ImmutableFolder() { setFlag(false); }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;

    // False where the file system or the process cannot set it.
    bool set() { return setFlag(true); }

private:
    bool setFlag(bool immutable) const {
        const NativeFile folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder) return false;
        int flags = 0;
        if (::ioctl(folder.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(folder.get(), FS_IOC_SETFLAGS, &flags) == 0;
    }

    std::filesystem::path folder_;
};
