#include <cstring>
#include <string>
#include <string_view>

#ifndef __GLIBC__
#include <algorithm>
#include <functional>
#endif

#include "replace_frame.h"

namespace {

// Finds the search text in a line in time linear in the line's length, also
// for a long search text on a line of near-misses.
class Finder {
public:
    explicit Finder(std::string_view search)
        : search_(search)
#ifndef __GLIBC__
          ,
          searcher_(search.begin(), search.end())
#endif
    {
    }

    std::size_t size() const noexcept { return search_.size(); }

    // The position of the first occurrence at or after `from`, or npos.
    std::size_t find(std::string_view line, std::size_t from) const {
#ifdef __GLIBC__
        // glibc's memmem is the two-way algorithm: linear, no allocation.
        const void* found = ::memmem(line.data() + from, line.size() - from, search_.data(), search_.size());
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - line.data()) : std::string_view::npos;
#else
        const auto found = std::search(line.begin() + from, line.end(), searcher_);
        return found == line.end() ? std::string_view::npos : static_cast<std::size_t>(found - line.begin());
#endif
    }

private:
    std::string_view search_;
#ifndef __GLIBC__
    std::boyer_moore_searcher<std::string_view::const_iterator> searcher_;
#endif
};

// A touched line that holds nothing but blanks (U+0020) and one LF leaves the file.
bool onlyBlanksAndLineEnd(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos || line[first] != '\n') return false;
    return line.find_first_not_of(' ', first + 1) == std::string_view::npos;
}

}  // namespace

LineReplacement ReplaceFrame::replaceInLines(LineList& content, std::string_view search,
                                             std::string_view replacement) {
    LineReplacement result;
    if (search.empty()) return result;
    const Finder finder(search);
    for (std::size_t position = 0; position < content.size(); ++position) {
        const std::string_view line = content[position];
        std::size_t found = finder.find(line, 0);
        if (found == std::string_view::npos) continue;

        std::string changed;
        changed.reserve(line.size() + replacement.size());
        std::size_t copied = 0;
        do {
            changed.append(line, copied, found - copied);
            changed.append(replacement);
            ++result.count;
            copied = found + finder.size();
            found = finder.find(line, copied);
        } while (found != std::string_view::npos);
        changed.append(line, copied);

        result.line_number.push_back(std::to_string(position + 1));
        if (onlyBlanksAndLineEnd(changed)) changed.clear();
        content.replace(position, std::move(changed));
    }
    return result;
}
