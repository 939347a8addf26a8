#include "temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include "engine/write_failure.h"
#include "released_in_steps.h"

namespace {

// Long enough to make a clash unlikely, short enough to stay under NAME_MAX.
constexpr std::size_t kept_name_bytes = 200;

std::string randomSuffix(std::mt19937& generator) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix(6, ' ');
    for (char& c : suffix) c = letters[pick(generator)];
    return suffix;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& reported, const std::filesystem::path& beside,
                             std::string_view kind, mode_t mode)
    : reported_(reported) {
    const std::filesystem::path folder = beside.has_parent_path() ? beside.parent_path() : ".";
    std::string stem = ".";
    stem += beside.filename().string().substr(0, kept_name_bytes);
    stem += '.';
    stem += kind;
    stem += '-';
    std::mt19937 generator(std::random_device{}());
    for (int attempt = 0;; ++attempt) {
        path_ = folder / (stem + randomSuffix(generator));
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            fd_ = FileDescriptor(fd);
            return;
        }
        if (errno != EEXIST || attempt == 100) {
            const int error_number = errno;
            path_.clear();
            throw writeFailure(reported_, "creating a temporary file in " + folder.string(), error_number);
        }
    }
}

TemporaryFile::~TemporaryFile() {
    fd_.close();
    if (!kept_ && !path_.empty()) ::unlink(path_.c_str());
}

void TemporaryFile::syncAndClose() {
    if (::fsync(fd_.get()) != 0) throw writeFailure(reported_, "syncing " + path_.string(), errno);
    if (const int error_number = fd_.close()) throw writeFailure(reported_, "closing " + path_.string(), error_number);
}

void TemporaryFile::renameOver(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) {
        throw writeFailure(reported_, "renaming " + path_.string() + " over " + target.string(), errno);
    }
    path_.clear();
}

void TemporaryFile::discard(const std::function<void()>& between_pieces) {
    if (!path_.empty() && ::unlink(path_.c_str()) == 0) path_.clear();
    releaseInSteps(fd_, between_pieces);
}
