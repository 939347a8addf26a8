#include "support/dialog_recorder.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "support/event_loop.h"
#include "support/native_widgets.h"

DialogRecorder::DialogRecorder() {
    Register();
}

DialogRecorder::~DialogRecorder() = default;

int DialogRecorder::Enter(wxDialog* dialog) {
    if (dialog == showing_) return wxID_NONE;
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) return enterBox(*box);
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
    driver_ = std::make_unique<Ticker>(20ms, [this, &box, record]() mutable {
        const std::optional<native::ShownBox> shown = native::shownBox(box);
        if (!shown) return true;
        record.shown_text = shown->text;
        record.shown_secondary_text = shown->secondary_text;
        record.shown_as_markup = shown->reads_markup;
        boxes.push_back(record);
        if (on_box) on_box(boxes.back());
        native::pressOk(box);
        return false;
    });
    return wxID_NONE;
}

int DialogRecorder::enterChooser(wxFileDialog& chooser) {
    choosers.push_back({chooser.GetMessage(), chooser.GetDirectory(), chooser.GetWildcard(),
                        chooser.GetWindowStyle()});
    if (!drive_chooser) return wxID_CANCEL;
    showing_ = &chooser;
    const auto give_up = std::chrono::steady_clock::now() + 15s;
    driver_ = std::make_unique<Ticker>(50ms, [this, &chooser, give_up] {
        if (std::chrono::steady_clock::now() < give_up) return drive_chooser(chooser);
        chooser_timed_out = true;
        native::cancel(chooser);
        return false;
    });
    return wxID_NONE;
}
