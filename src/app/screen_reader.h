#pragma once

class WrappedTextView;
class wxGauge;
class wxStaticText;

// What screen readers read of the program's own widgets, through the
// platform's accessibility interface: ATK on GTK, where wx offers none, and
// wx's own wxAccessible (MSAA) on Windows.

// While it lives, screen readers read the view's text: named by its words
// before its line numbers, and read row by row (on GTK also as a text by
// character offsets), each piece made only when it is asked for, so that a
// text of millions of line numbers is never converted all at once.
class ScreenReaderText {
public:
    explicit ScreenReaderText(WrappedTextView& view);
    ~ScreenReaderText();
    ScreenReaderText(const ScreenReaderText&) = delete;
    ScreenReaderText& operator=(const ScreenReaderText&) = delete;

private:
    WrappedTextView& view_;
    void* accessible_ = nullptr;  // GTK: the view's AtkObject, owned by its widget
};

// The bar is read as labelled by `label`, whose text it follows as it changes.
void labelForScreenReaders(wxGauge& bar, wxStaticText& label);
