#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/string.h>

class LongMessageBox;
class Ticker;
class wxFileDialog;
class wxMessageDialog;

// One message box as the program built it, and, when it was really shown,
// what the system's box showed.
struct RecordedBox {
    wxString message;
    wxString caption;
    wxString ok_label;
    long style = 0;
    std::optional<std::string> shown_text;  // UTF-8, as the native box holds it
    std::optional<std::string> shown_secondary_text;
    bool shown_as_markup = false;  // the box parsed the text (markup, mnemonics)
    // A message too long for the system's box comes in the program's own.
    bool long_box = false;
    std::size_t rows = 0;     // of the long box's text, as wrapped
    bool scrolls = false;     // the long box's text has more rows than it shows
};

// Why a test cannot tell here whether a box showed its text as it is.
inline constexpr const char* wine_mnemonics =
    "Wine's task dialog takes \"&\" in its text as a mnemonic, Windows' does not; the text itself matched";

struct RecordedChooser {
    wxString message;
    wxString directory;
    wxString wildcard;
    long style = 0;
};

// Answers every modal dialog and records it. Message boxes are answered with
// OK without being shown, unless `show_boxes` is set: then each is shown, read
// back from the system (the long box: from its view, once it is on the screen)
// and closed with its OK button. A file chooser is shown and handed to
// `drive_chooser`, which is called again and again while it shows until it
// returns false; without it, the chooser is cancelled unseen.
class DialogRecorder : public wxModalDialogHook {
public:
    DialogRecorder();
    ~DialogRecorder() override;

    std::vector<RecordedBox> boxes;
    std::vector<RecordedChooser> choosers;
    std::vector<wxString> unexpected;  // class names of other dialogs

    bool show_boxes = false;
    std::function<void(const RecordedBox&)> on_box;  // after recording, before the box closes
    std::function<bool(wxFileDialog&)> drive_chooser;
    bool chooser_timed_out = false;  // cancelled after waiting for `drive_chooser` too long

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    int enterBox(wxMessageDialog& box);
    int enterLongBox(LongMessageBox& box);
    int enterChooser(wxFileDialog& chooser);

    wxDialog* showing_ = nullptr;  // wxGTK's file dialog passes the hooks twice
    std::unique_ptr<Ticker> driver_;
};
