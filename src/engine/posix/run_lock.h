#pragma once

#include <sys/file.h>

#include <cerrno>

// A run holds the files it makes beside a file (the new file, the backup)
// under an exclusive lock on the open file, which dies with the process:
// another run tells a live run's files from a dead one's by it.

// Waits for the lock, so that a run that is removing a dead run's file by
// the same name lets go first. False when it cannot be taken.
inline bool lockForRun(int fd) noexcept {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Whether a live run holds the open file `fd` locked.
inline bool heldByLiveRun(int fd) noexcept {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}
