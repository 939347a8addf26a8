/*
 * Opens a regular file for reading, refuses anything else at once, and gives out its bytes in two
 * ways. readSome moves the descriptor's offset forward, while leadingBytes reads from the start
 * with pread and leaves that offset alone, so looking at the head never costs the sequential read
 * a byte.
 */
#include "engine/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "engine/file_error.h"

InputFile::InputFile(std::filesystem::path file) : path_(std::move(file)) {
    // O_NONBLOCK: a FIFO must be refused below, not wait here for a writer.
    fd_ = NativeFile(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd_) throw FileError::fromErrno(path_, FileError::Kind::cannot_open, errno);
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) throw FileError::fromErrno(path_, FileError::Kind::cannot_open, errno);
    if (S_ISDIR(status.st_mode)) throw FileError::fromErrno(path_, FileError::Kind::cannot_open, EISDIR);
    if (!S_ISREG(status.st_mode)) {
        throw FileError(path_, FileError::Kind::cannot_open, {.cause = "not a regular file"});
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
}

// May return fewer bytes than asked; 0 means the end of the file, unless `most` was 0.
std::size_t InputFile::readSome(char* into, std::size_t most) {
    for (;;) {
        const ssize_t got = ::read(fd_.get(), into, most);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw FileError::fromErrno(path_, FileError::Kind::cannot_read, errno);
    }
}

std::string InputFile::leadingBytes(std::size_t most) {
    std::string bytes(most, '\0');
    std::size_t filled = 0;
    // One pread may give less than asked: for 10 bytes of a 4-byte file, `filled` reaches 4, the
    // next call gives 0 and the result is cut to 4.
    while (filled < most) {
        const ssize_t got = ::pread(fd_.get(), bytes.data() + filled, most - filled, static_cast<off_t>(filled));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError::fromErrno(path_, FileError::Kind::cannot_read, errno);
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}
