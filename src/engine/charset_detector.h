#pragma once

#include <uchardet/uchardet.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Owns one uchardet handle: feed it bytes, then ask for its best guess.
class CharsetDetector {
public:
    // What uchardet's own tools hand it per call. At the end of each call it
    // drops the candidates that can no longer win and, once sure, skips the
    // rest, so a large file in pieces takes a fraction of one call's time.
    static constexpr std::size_t piece_size = 64 * 1024;

    CharsetDetector();  // throws std::bad_alloc
    ~CharsetDetector();
    CharsetDetector(const CharsetDetector&) = delete;
    CharsetDetector& operator=(const CharsetDetector&) = delete;

    // False when the detector could not take the bytes (out of memory).
    bool feed(std::string_view bytes);
    // The name of the most likely encoding; none when the detector has no name.
    std::optional<std::string> finish();

private:
    uchardet_t handle_;
};
