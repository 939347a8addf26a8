#include "app/screen_reader.h"

#include <wx/access.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "app/message_layout.h"
#include "app/wrapped_text_view.h"

// The view draws its rows itself, so MSAA sees a bare window: it is read as a
// list whose items are the rows, each asked for by its number.
namespace {

class ReportAccessible : public wxAccessible {
public:
    explicit ReportAccessible(WrappedTextView& view) : wxAccessible(&view), view_(view) {}

    wxAccStatus GetName(int child, wxString* name) override {
        *name = child == wxACC_SELF ? wordsBeforeNumbers(view_.text()) : view_.rowText(rowOf(child));
        return wxACC_OK;
    }

    wxAccStatus GetRole(int child, wxAccRole* role) override {
        *role = child == wxACC_SELF ? wxROLE_SYSTEM_LIST : wxROLE_SYSTEM_LISTITEM;
        return wxACC_OK;
    }

    wxAccStatus GetChildCount(int* count) override {
        *count = static_cast<int>(view_.rowCount());
        return wxACC_OK;
    }

    // Rows are plain items, named through this object: no object of their own.
    wxAccStatus GetChild(int child, wxAccessible** accessible) override {
        *accessible = child == wxACC_SELF ? this : nullptr;
        return wxACC_OK;
    }

    wxAccStatus GetState(int child, long* state) override {
        if (child == wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
        const std::size_t row = rowOf(child);
        *state = wxACC_STATE_SYSTEM_READONLY | wxACC_STATE_SYSTEM_SELECTABLE;
        if (view_.IsSelected(row)) *state |= wxACC_STATE_SYSTEM_SELECTED;
        if (!view_.IsRowVisible(row)) *state |= wxACC_STATE_SYSTEM_INVISIBLE | wxACC_STATE_SYSTEM_OFFSCREEN;
        return wxACC_OK;
    }

    wxAccStatus GetLocation(wxRect& rect, int child) override {
        if (child == wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
        const std::size_t row = rowOf(child);
        if (!view_.IsRowVisible(row)) return wxACC_FALSE;
        const wxRect item = view_.GetItemRect(row);
        rect = wxRect(view_.ClientToScreen(item.GetPosition()), item.GetSize());
        return wxACC_OK;
    }

private:
    // MSAA numbers a list's items from 1.
    static std::size_t rowOf(int child) { return static_cast<std::size_t>(child - 1); }

    WrappedTextView& view_;
};

// The native bar has no text; its name is the label's, read when asked for.
class LabelledBarAccessible : public wxAccessible {
public:
    LabelledBarAccessible(wxGauge& bar, wxStaticText& label) : wxAccessible(&bar), label_(label) {}

    wxAccStatus GetName(int child, wxString* name) override {
        if (child != wxACC_SELF) return wxACC_NOT_IMPLEMENTED;
        *name = label_.GetLabel();
        return wxACC_OK;
    }

private:
    wxStaticText& label_;
};

}  // namespace

ScreenReaderText::ScreenReaderText(WrappedTextView& view) : view_(view) {
    view.SetAccessible(new ReportAccessible(view));
}

ScreenReaderText::~ScreenReaderText() {
    // A screen reader may hold on to the COM object: it answers no more once
    // the accessible it stands for is deleted.
    view_.SetAccessible(nullptr);
}

void labelForScreenReaders(wxGauge& bar, wxStaticText& label) {
    bar.SetAccessible(new LabelledBarAccessible(bar, label));
}
