#include "engine/posix/released_in_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Freeing a large file's blocks at its last close stops the caller for as long
// as it takes (0.6 s for 1 GiB on ext4); cut shorter in steps, it pauses only
// briefly each time. Only a file that no name and no other descriptor reaches
// any more is cut, so no one else sees it shrink; any other is just closed.
void releaseInSteps(NativeFile& fd, const std::function<void()>& between_pieces) {
    constexpr off_t step = 16 * 1024 * 1024;
    struct stat status;
    if (fd && ::fstat(fd.get(), &status) == 0 && status.st_nlink == 0 && status.st_size > step &&
        ::fcntl(fd.get(), F_SETLEASE, F_WRLCK) == 0) {
        // Held no longer than the check: another's open would signal this process.
        ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
        for (off_t size = (status.st_size - 1) / step * step; size > 0; size -= step) {
            between_pieces();
            if (::ftruncate(fd.get(), size) != 0) break;
        }
        between_pieces();
    }
    fd.close();
}

