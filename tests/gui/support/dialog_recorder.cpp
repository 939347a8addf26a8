/*
 * Steps in before a modal dialog shows, records it and decides how it ends. Enter picks a handler
 * by the dialog's type; returning a button's id answers the dialog unseen, while wxID_NONE lets it
 * show. For a shown dialog, showing_ holds its address and a Ticker, run by the dialog's own event
 * loop, polls until it can be read or driven and then closes it. Exit clears both for the next
 * dialog.
 */
#include "support/dialog_recorder.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "app/long_message_box.h"
#include "app/wrapped_text_view.h"

#include "support/event_loop.h"
#include "support/native_widgets.h"

DialogRecorder::DialogRecorder() {
    Register();
}

// Defined here because the header only declares Ticker, and destroying the unique_ptr needs the
// whole type.
DialogRecorder::~DialogRecorder() = default;

int DialogRecorder::Enter(wxDialog* dialog) {
    // A second pass of the same dialog must neither record it again nor replace its driver.
    if (dialog == showing_) return wxID_NONE;
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) return enterBox(*box);
    if (auto* long_box = dynamic_cast<LongMessageBox*>(dialog)) return enterLongBox(*long_box);
    if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) return enterChooser(*chooser);
    unexpected.push_back(dialog->GetClassInfo()->GetClassName());
    return wxID_CANCEL;
}

void DialogRecorder::Exit(wxDialog* dialog) {
    if (dialog != showing_) return;
    showing_ = nullptr;
    driver_.reset();
}

int DialogRecorder::enterBox(wxMessageDialog& box) {
    RecordedBox record;
    record.message = box.GetMessage();
    record.caption = box.GetTitle();
    record.ok_label = box.GetOKLabel();
    record.style = box.GetMessageDialogStyle();
    if (!show_boxes) {
        boxes.push_back(record);
        if (on_box) on_box(boxes.back());
        return wxID_OK;
    }
    // The native box exists only inside ShowModal: read it once it is there.
    showing_ = &box;
    // The callback keeps its own copy of the record and completes it, hence mutable. True asks for
    // another tick, false ends the polling.
    driver_ = std::make_unique<Ticker>(20ms, [this, &box, record]() mutable {
        const std::optional<native::ShownBox> shown = native::shownBox(box);
        if (!shown) return true;
        record.shown_text = shown->text;
        record.shown_secondary_text = shown->secondary_text;
        record.shown_as_markup = shown->reads_markup;
        // Stored before on_box runs and before OK is pressed, so the callback sees the finished
        // record while the box is still open.
        boxes.push_back(record);
        if (on_box) on_box(boxes.back());
        native::pressOk(box);
        return false;
    });
    return wxID_NONE;
}

int DialogRecorder::enterLongBox(LongMessageBox& box) {
    RecordedBox record;
    record.message = box.message();
    record.caption = box.GetTitle();
    record.ok_label = box.okButton().GetLabel();
    int buttons = 0;
    for (const wxWindow* child : box.GetChildren()) buttons += dynamic_cast<const wxButton*>(child) ? 1 : 0;
    // The style is worked out from the buttons found: one gives wxOK, none or two give 0.
    record.style = buttons == 1 ? wxOK : 0;
    record.long_box = true;
    record.rows = box.textView().GetItemCount();
    if (!show_boxes) {
        boxes.push_back(record);
        if (on_box) on_box(boxes.back());
        return wxID_OK;
    }
    showing_ = &box;
    driver_ = std::make_unique<Ticker>(20ms, [this, &box, record]() mutable {
        if (!native::isOnScreen(box)) return true;
        const WrappedTextView& view = box.textView();
        wxString shown;
        // Each row gets a line break, the last one too: rows "ab" and "cd" read "ab\ncd\n".
        for (std::size_t row = 0; row < view.GetItemCount(); ++row) shown << view.rowText(row) << L'\n';
        record.shown_text = shown.utf8_string();
        record.scrolls = view.GetItemCount() > view.visibleRows();
        boxes.push_back(record);
        if (on_box) on_box(boxes.back());
        native::click(box.okButton());
        return false;
    });
    return wxID_NONE;
}

int DialogRecorder::enterChooser(wxFileDialog& chooser) {
    choosers.push_back({chooser.GetMessage(), chooser.GetDirectory(), chooser.GetWildcard(),
                        chooser.GetWindowStyle()});
    if (!drive_chooser) return wxID_CANCEL;
    showing_ = &chooser;
    // The limit counts from the chooser's opening, not from the last call of drive_chooser. Once
    // it has passed, the chooser is cancelled, so a driver that keeps returning true cannot hang
    // the test.
    const auto give_up = std::chrono::steady_clock::now() + 15s;
    driver_ = std::make_unique<Ticker>(50ms, [this, &chooser, give_up] {
        if (std::chrono::steady_clock::now() < give_up) return drive_chooser(chooser);
        chooser_timed_out = true;
        native::cancel(chooser);
        return false;
    });
    return wxID_NONE;
}
