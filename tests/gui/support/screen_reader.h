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

// The window's accessible as a screen reader holds on to it, which it may do
// after the window has gone.
class Held {
public:
    explicit Held(wxWindow& window);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    // Whether it still reads a name or any text.
    bool readsAnything() const;

private:
    void* accessible_;
};

}  // namespace screen_reader
