#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

// The position of the first `byte` at or after `from` in `text`, or npos.
std::size_t findByte(std::string_view text, char byte, std::size_t from = 0) noexcept;

// Finds a search text in time linear in the text's length, also for a long
// search text on a line of near-misses.
class TextFinder {
public:
    explicit TextFinder(std::string_view search);
    ~TextFinder();
    TextFinder(const TextFinder&) = delete;
    TextFinder& operator=(const TextFinder&) = delete;

    std::size_t size() const noexcept { return search_.size(); }

    // The position of the first occurrence at or after `from`, or npos.
    std::size_t find(std::string_view text, std::size_t from) const;

private:
    // What the platform's search keeps beside the search text, if anything.
    struct Tables;

    std::string_view search_;
    std::unique_ptr<const Tables> tables_;
};
