#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <wx/vlbox.h>

// A long text, read-only, as rows wrapped at blanks to a width in pixels.
// Only the rows on the screen are drawn, so a text of millions of characters
// shows at once. Rows are selected as in a list (a click, Shift with a click
// or the arrows, Ctrl+A); Ctrl+C and the context menu copy the selected rows
// as the text holds them, blanks and line ends included. The text is not
// copied (it may be hundreds of MiB): it must outlive the view.
class ScreenReaderText;

class WrappedTextView : public wxVListBox {
public:
    WrappedTextView(wxWindow* parent, const wxString& text, int width);
    ~WrappedTextView() override;

    const wxString& text() const noexcept { return text_; }
    // Row `row` as it is drawn: without the blank or LF it ends in.
    wxString rowText(std::size_t row) const;
    // The text of the selected rows, in order.
    wxString selectedText() const;
    std::size_t rowCount() const noexcept { return row_starts_.size(); }
    // Where row `row` starts in the text, and the row that holds `offset`.
    std::size_t rowStart(std::size_t row) const noexcept { return row_starts_[row]; }
    std::size_t rowAt(std::size_t offset) const noexcept;
    // How many rows fit in the view at once.
    std::size_t visibleRows() const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t row) const override;
    wxCoord OnMeasureItem(size_t row) const override;

private:
    void copySelection();
    void onKey(wxKeyEvent& event);
    void onContextMenu(wxContextMenuEvent& event);

    const wxString& text_;
    std::vector<std::size_t> row_starts_;
    wxCoord row_height_ = 0;
    // Last: screen readers let go of the view before its rows go.
    std::unique_ptr<ScreenReaderText> screen_reader_;
};
