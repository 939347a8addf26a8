#pragma once

#include <algorithm>
#include <functional>
#include <string_view>

// Finds a search text in time linear in the text's length, also for a long
// search text on a line of near-misses; the C library here has no memmem.
class TextFinder {
public:
    explicit TextFinder(std::string_view search) : size_(search.size()), searcher_(search.begin(), search.end()) {}

    std::size_t size() const noexcept { return size_; }

    // The position of the first occurrence at or after `from`, or npos.
    std::size_t find(std::string_view text, std::size_t from) const {
        const auto found = std::search(text.begin() + from, text.end(), searcher_);
        return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
    }

private:
    std::size_t size_;
    std::boyer_moore_searcher<std::string_view::const_iterator> searcher_;
};
