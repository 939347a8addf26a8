#include "engine/posix/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Any change of content removes a file capability (the kernel does so on every
// write), so carrying it over would only fail for users who may not set it.
constexpr std::string_view file_capability = "security.capability";

// Reads a list or a value that may grow between asking its size and reading it.
template <typename Read>
std::optional<std::string> readGrowing(Read read) {
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) return std::nullopt;
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const ssize_t got = read(bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            return bytes;
        }
        if (errno != ERANGE) return std::nullopt;
    }
}

std::optional<std::string> valueOf(int fd, const char* name) {
    return readGrowing([&](char* buffer, std::size_t size) { return ::fgetxattr(fd, name, buffer, size); });
}

}  // namespace

bool copyExtendedAttributes(int from, int to) {
    const std::optional<std::string> names =
        readGrowing([&](char* buffer, std::size_t size) { return ::flistxattr(from, buffer, size); });
    if (!names) return errno == ENOTSUP;  // a file system without them

    for (std::size_t start = 0; start < names->size();) {
        const char* name = names->c_str() + start;
        start += std::strlen(name) + 1;
        if (name == file_capability) continue;

        const std::optional<std::string> value = valueOf(from, name);
        if (!value) {
            if (errno == ENODATA) continue;  // removed since the list was read
            return false;
        }
        // A label the new file got already need not be set, which may be refused.
        if (valueOf(to, name) == value) continue;
        if (::fsetxattr(to, name, value->data(), value->size(), 0) != 0) return false;
    }
    return true;
}
