#pragma once

#include <cstddef>
#include <vector>

#include <wx/string.h>

// The system's message box lays its whole text out as one label, which takes
// minutes for a text of millions of characters and grows taller than the
// screen long before that. This decides which messages it still shows well.

// Columns at which the system's box wraps its text, about: GTK's box wraps
// its label at 50 to 60 characters, Windows' box at a similar width.
inline constexpr std::size_t message_box_columns = 60;

// The lines `message` takes when each LF starts a line and a line wraps after
// `columns` columns, a wide character (U+1100 and above: CJK, kana, Hangul,
// full-width forms) taking two. Counting stops once it passes `most`.
std::size_t wrappedLineCount(const wxString& message, std::size_t columns, std::size_t most);

// Whether the system's box shows `message` whole on a display
// `display_height` pixels high with lines `line_height` pixels high: when its
// text, wrapped at message_box_columns, takes at most half the display's
// height (the other half is left for the box's title, button and margins).
bool fitsMessageBox(const wxString& message, int display_height, int line_height);

// Where the rows of `text` start when it is wrapped at `columns` columns as
// above: after each LF, and else after the last blank that still fits (a
// blank at a row's end takes no room), or, in a word longer than a row, after
// its last character that fits. Each row
// keeps its blank or LF at its end, so the rows joined are the text. The
// first row starts at 0; an empty text has one empty row.
std::vector<std::size_t> wrapRows(const wxString& text, std::size_t columns);

// The words of a report before the line numbers it ends in, whose last word
// follows them ("刪除完成，在 a.txt 刪掉了 … 共 3 個 分別出現在第" of "… 第 3 7 9 行"):
// what a screen reader names the report by. Any other text, whole.
wxString wordsBeforeNumbers(const wxString& text);
