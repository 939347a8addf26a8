#include "app/message_layout.h"

#include <algorithm>
#include <cstdint>

namespace {

std::size_t columnsOf(wxUniChar character) {
    return character.GetValue() >= 0x1100 ? 2 : 1;
}

// The same for the string's own code units, as wrapRows reads them: going
// through wxUniChar costs it a third more on a text of millions of characters.
std::size_t columnsOf(wxChar unit) {
    return static_cast<std::uint32_t>(unit) >= 0x1100 ? 2 : 1;
}

}  // namespace

std::size_t wrappedLineCount(const wxString& message, std::size_t columns, std::size_t most) {
    if (message.empty()) return 1;
    std::size_t lines = 1;
    std::size_t column = 0;
    for (wxString::const_iterator at = message.begin(); at != message.end() && lines <= most; ++at) {
        if (*at == L'\n') {
            ++lines;
            column = 0;
            continue;
        }
        const std::size_t width = columnsOf(*at);
        if (column + width > columns) {
            ++lines;
            column = 0;
        }
        column += width;
    }
    return lines;
}

bool fitsMessageBox(const wxString& message, int display_height, int line_height) {
    const std::size_t room = static_cast<std::size_t>(std::max(1, display_height / 2 / std::max(1, line_height)));
    return wrappedLineCount(message, message_box_columns, room) <= room;
}

std::vector<std::size_t> wrapRows(const wxString& text, std::size_t columns) {
    std::vector<std::size_t> starts{0};
    const std::size_t length = text.length();
    const wxChar* const units = text.wx_str();
    std::size_t column = 0;
    std::size_t after_blank = 0;  // where the row would break at its last blank; 0 for none
    for (std::size_t at = 0; at < length; ++at) {
        const wxChar character = units[at];
        if (character == L'\n') {
            starts.push_back(at + 1);
            column = 0;
            after_blank = 0;
            continue;
        }
        const std::size_t width = columnsOf(character);
        if (character == L' ' && column + width > columns) {
            // A blank at a row's end takes no room there.
            starts.push_back(at + 1);
            column = 0;
            after_blank = 0;
            continue;
        }
        if (column + width > columns && column > 0) {
            const std::size_t start = after_blank > starts.back() ? after_blank : at;
            starts.push_back(start);
            column = 0;
            for (std::size_t in_row = start; in_row < at; ++in_row) column += columnsOf(units[in_row]);
            after_blank = 0;
        }
        column += width;
        if (character == L' ') after_blank = at + 1;
    }
    if (starts.size() > 1 && starts.back() == length) starts.pop_back();
    return starts;
}

wxString wordsBeforeNumbers(const wxString& text) {
    const wxChar* units = text.wx_str();
    const auto isDigit = [](wxChar unit) { return unit >= L'0' && unit <= L'9'; };
    std::size_t end = text.length();
    // The word after the numbers ("行"), then the numbers and their blanks.
    while (end > 0 && units[end - 1] != L' ' && !isDigit(units[end - 1])) --end;
    std::size_t start = end;
    bool numbers = false;
    for (; start > 0 && (isDigit(units[start - 1]) || units[start - 1] == L' '); --start) {
        numbers = numbers || isDigit(units[start - 1]);
    }
    if (!numbers || start == 0 || end == text.length()) return text;
    return text.Left(start);
}
