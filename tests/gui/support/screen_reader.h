#pragma once

#include <optional>
#include <string>
#include <vector>

class wxWindow;

// What a screen reader reads of a window, asked as one asks: through ATK in
// this process on GTK, through MSAA (IAccessible) on Windows. Texts are UTF-8.
namespace screen_reader {

// The window's accessible name.
std::optional<std::string> name(wxWindow& window);

// The window's text as read row by row, each without the blank or line end
// it ends in: ATK's lines of its text on GTK, the list's items on Windows.
std::vector<std::string> rows(wxWindow& window);

// What the window is read as labelled by: the name of the object it is
// labelled by on GTK, its own name on Windows, where MSAA knows no labels.
std::optional<std::string> label(wxWindow& window);

}  // namespace screen_reader
