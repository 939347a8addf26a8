// What a screen reader reads of the program's own widgets: the long report's
// text and the progress bar's stage.
#include <gtest/gtest.h>
#include <wx/gauge.h>
#include <wx/toplevel.h>

#include "app/long_message_box.h"
#include "app/progress_window.h"
#include "app/wrapped_text_view.h"
#include "support/event_loop.h"
#include "support/screen_reader.h"
#include "support/shown_frame.h"

namespace {

wxString reportOf(const wxString& file, int count) {
    wxString numbers;
    for (int i = 1; i <= count; ++i) numbers << (i > 1 ? L" " : L"") << i;
    return L"刪除完成\uFF0C在 " + file + L" 刪掉了 x 共 " + wxString::Format(L"%d", count) + L" 個 分別出現在第 " + numbers +
           L" 行";
}

// The report is named by the sentence with the file and the count, and every
// row of it, line numbers and all, is read as the view shows it.
TEST(ScreenReader, ReadsTheLongReportsSentenceAndEveryRow) {
    ShownFrame shown;
    const wxString message = reportOf(L"/tmp/會議紀錄 2026.txt", 100'000);
    auto* box = new LongMessageBox(&shown.frame(), message, L"執行完成對話");
    box->Show();
    WrappedTextView& view = box->textView();

    EXPECT_EQ(screen_reader::name(view), "刪除完成\uFF0C在 /tmp/會議紀錄 2026.txt 刪掉了 x 共 100000 個 分別出現在第");
    const std::vector<std::string> rows = screen_reader::rows(view);
    ASSERT_EQ(rows.size(), view.rowCount());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row], view.rowText(row).utf8_string()) << "row " << row;
    }
    EXPECT_NE(rows.back().find("100000 行"), std::string::npos) << rows.back();
    box->Destroy();
}

// A screen reader may hold the report's accessible after the box has gone:
// it then reads nothing, and reaches nothing of the freed view.
TEST(ScreenReader, AReportHeldAfterItsBoxHasGoneReadsNothing) {
    ShownFrame shown;
    const wxString message = reportOf(L"a.txt", 1'000);
    auto* box = new LongMessageBox(&shown.frame(), message, L"執行完成對話");
    box->Show();
    screen_reader::Held held(box->textView());
    EXPECT_TRUE(held.readsAnything());

    box->Destroy();
    ASSERT_TRUE(runLoopUntil([box] { return !wxTopLevelWindows.Find(box); }));
    EXPECT_FALSE(held.readsAnything());
}

// The bar is read with the stage and how far it has come, as that changes.
TEST(ScreenReader, ReadsTheProgressBarAsLabelledByItsStage) {
    ShownFrame shown;
    auto* progress = new ProgressWindow(&shown.frame(), L"會議紀錄.txt");
    progress->Show();
    wxGauge* bar = nullptr;
    for (wxWindow* child : progress->GetChildren()) {
        if (auto* gauge = dynamic_cast<wxGauge*>(child)) bar = gauge;
    }
    ASSERT_NE(bar, nullptr);

    progress->show(Progress::Stage::reading, 0, 100);
    EXPECT_EQ(screen_reader::label(*bar), progress->stageText().utf8_string());
    progress->show(Progress::Stage::writing, 40, 80);
    runLoopFor(20ms);
    EXPECT_EQ(screen_reader::label(*bar), "寫回檔案 50%");
    progress->Destroy();
}

}  // namespace
