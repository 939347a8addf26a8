/*
 * Wraps the text once, at construction, into the offsets where its rows start, and serves drawing,
 * selection and copying from those. A row runs up to the next row's start, the last one to the end
 * of the text, so no row needs a string of its own. The column count comes from the width passed
 * in, so a later resize does not wrap the text again.
 */
#include "app/wrapped_text_view.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include "app/message_layout.h"
#include "app/screen_reader.h"

namespace {

constexpr int copy_id = wxID_COPY;
constexpr int select_all_id = wxID_SELECTALL;

}  // namespace

WrappedTextView::WrappedTextView(wxWindow* parent, const wxString& text, int width)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_MULTIPLE), text_(text) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    const wxSize digit = GetTextExtent(L"0");
    row_height_ = GetCharHeight() + FromDIP(2);
    // A margin on each side, and a digit's room to spare for the wider glyphs.
    const int margin = FromDIP(4);
    // With a width of 400, margins of 4 and digits 7 wide, 392 / 7 - 1 gives 55 columns. A very
    // narrow width still gets 10, and a digit measured as 0 cannot divide by zero.
    const int columns = std::max(10, (width - 2 * margin) / std::max(1, digit.x) - 1);
    row_starts_ = wrapRows(text_, static_cast<std::size_t>(columns));
    SetItemCount(row_starts_.size());

    Bind(wxEVT_KEY_DOWN, &WrappedTextView::onKey, this);
    Bind(wxEVT_CONTEXT_MENU, &WrappedTextView::onContextMenu, this);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { copySelection(); }, copy_id);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { SelectAll(); }, select_all_id);
    screen_reader_ = std::make_unique<ScreenReaderText>(*this);
}

// Defaulted here, not in the header, where ScreenReaderText is only declared and unique_ptr could
// not delete it.
WrappedTextView::~WrappedTextView() = default;

std::size_t WrappedTextView::rowAt(std::size_t offset) const noexcept {
    // The first row that starts after the offset follows the one that holds it. With starts 0, 10
    // and 25, offset 10 finds index 2 and so gives row 1; an offset past the end gives the last
    // row.
    const auto after = std::upper_bound(row_starts_.begin(), row_starts_.end(), offset);
    return after == row_starts_.begin() ? 0 : static_cast<std::size_t>(after - row_starts_.begin()) - 1;
}

wxString WrappedTextView::rowText(std::size_t row) const {
    const std::size_t begin = row_starts_[row];
    std::size_t end = row + 1 < row_starts_.size() ? row_starts_[row + 1] : text_.length();
    // One character at most goes: of two blanks at the end the first stays, and a row that is only
    // an LF becomes empty.
    if (end > begin && (text_[end - 1] == L'\n' || text_[end - 1] == L' ')) --end;
    return text_.Mid(begin, end - begin);
}

wxString WrappedTextView::selectedText() const {
    wxString selected;
    unsigned long cookie = 0;
    for (int row = GetFirstSelected(cookie); row != wxNOT_FOUND; row = GetNextSelected(cookie)) {
        const std::size_t begin = row_starts_[static_cast<std::size_t>(row)];
        const std::size_t end =
            static_cast<std::size_t>(row) + 1 < row_starts_.size() ? row_starts_[row + 1] : text_.length();
        // The blank or LF that rowText() drops is kept here, so neighbouring rows join exactly as
        // in the text.
        selected.append(text_, begin, end - begin);
    }
    return selected;
}

std::size_t WrappedTextView::visibleRows() const {
    return static_cast<std::size_t>(std::max(1, GetClientSize().y / std::max(1, row_height_)));
}

void WrappedTextView::OnDrawItem(wxDC& dc, const wxRect& rect, size_t row) const {
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(row) ? wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXHIGHLIGHTTEXT)
                                         : wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
    dc.DrawText(rowText(row), rect.x + FromDIP(4), rect.y + FromDIP(1));
}

wxCoord WrappedTextView::OnMeasureItem(size_t) const {
    return row_height_;
}

void WrappedTextView::copySelection() {
    const wxString selected = selectedText();
    if (selected.empty() || !wxTheClipboard->Open()) return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(selected));
    wxTheClipboard->Close();
}

void WrappedTextView::onKey(wxKeyEvent& event) {
    if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'C') {
        copySelection();
    } else if (event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'A') {
        SelectAll();
    } else {
        // Other keys, such as the arrows, go on to the list's own handling.
        event.Skip();
    }
}

void WrappedTextView::onContextMenu(wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(copy_id, L"複製");
    menu.Append(select_all_id, L"全選");
    menu.Enable(copy_id, GetSelectedCount() > 0);
    PopupMenu(&menu);
}
