#include "engine/charset_detector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

CharsetDetector::CharsetDetector() : handle_(uchardet_new()) {
    if (!handle_) throw std::bad_alloc();
}

CharsetDetector::~CharsetDetector() { uchardet_delete(handle_); }

bool CharsetDetector::feed(std::string_view bytes) {
    // The detector keeps lengths in 32 bits: a buffer of 4 GiB or more goes in
    // several calls, anything smaller in one.
    constexpr std::size_t most_per_call = std::size_t{1} << 30;
    if (std::uint64_t{bytes.size()} < (std::uint64_t{1} << 32)) return uchardet_handle_data(handle_, bytes.data(), bytes.size()) == 0;
    while (!bytes.empty()) {
        const std::size_t length = std::min(bytes.size(), most_per_call);
        if (uchardet_handle_data(handle_, bytes.data(), length) != 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::optional<std::string> CharsetDetector::finish() {
    uchardet_data_end(handle_);
    const char* name = uchardet_get_charset(handle_);
    if (!name || !*name) return std::nullopt;
    return std::string(name);
}
