#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxButton;
class wxFileDialog;
class wxTextCtrl;
class wxMessageDialog;
class wxTopLevelWindow;
class wxWindow;

// What the toolkit does not expose, asked of the system's own widgets: the
// text a native message box really shows, a click delivered as the system
// delivers one, and a native file chooser driven as a user drives it. The
// build picks the GTK or the Win32 side.
namespace native {

// A message box as the system shows it.
struct ShownBox {
    std::string text;  // UTF-8
    std::optional<std::string> secondary_text;
    bool reads_markup = false;  // parses its text (GTK markup, Win32 "&" mnemonics) instead of showing it
};

// The box once it is on the screen; nothing before that.
std::optional<ShownBox> shownBox(wxMessageDialog& box);
// Answers the shown box as its OK button does.
void pressOk(wxMessageDialog& box);
// Where the shown box is on the screen, with its frame.
std::optional<wxRect> screenExtents(wxMessageDialog& box);

// Whether the system has given the window the size the toolkit gave it:
// GTK allocates sizes at its next layout, and a point in the window means
// nothing to it before then.
bool isLaidOut(const wxWindow& window);

// Whether a window is on the screen (mapped, visible).
bool isOnScreen(const wxWindow& window);

// Where a window is on the screen, with the window manager's frame.
std::optional<wxRect> screenExtents(const wxWindow& window);

// A click on the button, as the system reports one to the program; the
// focus stays where it is.
void click(const wxButton& button);

// Asks the window to close, as the window manager's close box does.
void requestClose(const wxTopLevelWindow& window);
// The same, through the system as a window manager sends it (the X server's
// WM_DELETE_WINDOW message, Windows' WM_CLOSE), so that it meets whatever a
// modal box in the way does to it.
void closeAsWindowManager(const wxTopLevelWindow& window);

// The button's accessible action ("click"), as a screen reader or an
// automation tool invokes it.
void activateAccessibly(const wxButton& button);

// Sets the field's whole text through its accessible object, as the
// accessibility bus does; false where that cannot be done here.
bool setTextAccessibly(const wxTextCtrl& field, const std::string& utf8);

// Whether the user can change the window's size by dragging its frame.
bool isResizable(const wxTopLevelWindow& window);

// Drives a shown file chooser as a user does: selects `names` in `folder`,
// then presses Open, or Cancel when `open` is false. Each step() does one
// thing and tells whether more are to come.
class ChooserUser {
public:
    ChooserUser(std::filesystem::path folder, std::vector<std::filesystem::path> names, bool open)
        : folder_(std::move(folder)), names_(std::move(names)), open_(open) {}
    bool step(wxFileDialog& chooser);

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> names_;
    bool open_;
    int steps_ = 0;
};

// What a shown file chooser says in words of its own, as the system shows
// them (UTF-8): its Cancel and Open buttons and the name of its filter.
struct ChooserTexts {
    std::string cancel;
    std::string open;
    std::string filter;
};
// Nothing while it is not shown, nor where the system's own dialog takes its
// language from the system rather than from the program.
std::optional<ChooserTexts> chooserTexts(wxFileDialog& chooser);

// Closes a shown file chooser as its Cancel button does.
void cancel(wxFileDialog& chooser);

// Whether the system is Wine, whose widgets differ from Windows' in places.
bool isWine();

}  // namespace native
