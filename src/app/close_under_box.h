#pragma once

class wxTopLevelWindow;

// wxGTK drops a close of a window while a modal box is up: GTK's grab keeps
// the window manager's close from the window, and wx ignores it besides.
// While this lives, that close reaches `window`'s close handler all the
// same. wxMSW passes a close (WM_CLOSE) on under a box by itself.
class CloseUnderBox {
public:
    explicit CloseUnderBox(wxTopLevelWindow& window);
    ~CloseUnderBox();
    CloseUnderBox(const CloseUnderBox&) = delete;
    CloseUnderBox& operator=(const CloseUnderBox&) = delete;

private:
    wxTopLevelWindow& window_;
};
