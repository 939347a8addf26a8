// A report too long for the system's message box.
#include <sstream>

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "support/dialog_recorder.h"
#include "support/files.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

const wxString sub = wxUniChar(0x1A);

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A message the system's box would take a minute to lay out shows at once,
// whole, in a box that scrolls; the focus goes to Send after it.
TEST(LongReport, AHundredThousandLineNumbersShowWholeInAScrollingBox) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    TempDir dir;
    std::string before;
    std::string after;
    for (int i = 0; i < 100'000; ++i) {
        before += "x\x1Ay\n";
        after += "xy\n";
    }
    writeOldFile(dir / "many.txt", before);
    const wxString file = toText(dir / "many.txt");
    controls.filenameText()->SetValue(file);
    ASSERT_TRUE(shown.moveFocusTo(controls.readmeText()));

    DialogRecorder recorder;
    recorder.show_boxes = true;
    native::click(*controls.sendButton());

    ASSERT_EQ(recorder.boxes.size(), 1u);
    const RecordedBox& box = recorder.boxes[0];
    wxString numbers;
    for (int i = 1; i <= 100'000; ++i) numbers << (i > 1 ? L" " : L"") << i;
    const wxString expected = L"刪除完成\uFF0C在 " + file + L" 刪掉了 " + sub + L" 共 100000 個 分別出現在第 " + numbers + L" 行";
    EXPECT_EQ(box.message, expected);
    EXPECT_TRUE(box.long_box);
    EXPECT_EQ(box.caption, L"執行完成對話");
    EXPECT_EQ(box.ok_label, L"確定");
    EXPECT_EQ(box.style, wxOK);
    EXPECT_TRUE(box.scrolls);
    ASSERT_TRUE(box.shown_text.has_value());
    // Every word of the message shows, in its order: the line numbers all there.
    EXPECT_EQ(wordsOf(*box.shown_text), wordsOf(expected.utf8_string()));
    EXPECT_GT(box.rows, 100u);
    EXPECT_EQ(readBytes(dir / "many.txt"), rewritten(after));
    EXPECT_TRUE(shown.waitForFocus(controls.sendButton()));
}

}  // namespace
