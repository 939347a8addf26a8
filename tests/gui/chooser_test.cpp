/*
 * Drives the file chooser that the select button opens and checks what reaches the window: a
 * choice, a cancel, and the language of the chooser's own texts. Each test sets a drive_chooser
 * callback on a DialogRecorder before the click, because the callback has to act while the chooser
 * is open. The recorded choosers and the window's controls are checked once the click has
 * returned. The fixture's tests share two folders, so that a change of working directory can be
 * told from none.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "support/dialog_recorder.h"
#include "support/files.h"
#include "support/message_locale.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

// The chooser opens in the working directory (the folder "start"); the files
// are picked in another folder, so the change of directory shows.
class Chooser : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir / "start");
        std::filesystem::create_directory(dir / "picked");
        writeOldFile(dir / "picked" / "one.txt", "1\n");
        writeOldFile(dir / "picked" / pathOf("two 二.txt"), "2\n");
        // Canonical paths, since the tests compare them with current_path(), which can report a
        // symlinked temporary folder by its real name. The call throws for a path that does not
        // exist, so the folders are made first.
        start = std::filesystem::canonical(dir / "start");
        picked = std::filesystem::canonical(dir / "picked");
    }

    void clickChooseFiles() { native::click(*shown.controls().selectFileButton()); }

    // Declared before the window, so it is destroyed after it.
    TempDir dir;
    std::filesystem::path start;
    std::filesystem::path picked;
    ShownFrame shown;
};

TEST_F(Chooser, ChoiceOfTwoFilesFillsTheFieldAndMovesTheWorkingDirectory) {
    ReplaceFrameInspector& controls = shown.controls();
    WorkingDirectory cwd(start);
    controls.filenameText()->SetValue(L"earlier text");
    // Focus starts away from the filename field, so finding it there at the end proves that the
    // choice moved it.
    ASSERT_TRUE(shown.moveFocusTo(controls.sendButton()));

    DialogRecorder recorder;
    // The last argument is true to accept the files and false, as in the next test, to cancel.
    native::ChooserUser user(picked, {"one.txt", pathOf("two 二.txt")}, true);
    recorder.drive_chooser = [&](wxFileDialog& chooser) { return user.step(chooser); };
    clickChooseFiles();

    ASSERT_EQ(recorder.choosers.size(), 1u);
    EXPECT_FALSE(recorder.chooser_timed_out);
    const RecordedChooser& shown_chooser = recorder.choosers[0];
    EXPECT_EQ(shown_chooser.message, L"選擇檔案");
    EXPECT_EQ(shown_chooser.directory, toText(start));
    // One filter, of every file (wxMSW gives it a name: "All files (*.*)|*.*").
    EXPECT_EQ(shown_chooser.wildcard.AfterLast(L'|'), wxFileSelectorDefaultWildcardStr);
    // A named filter holds one bar and a bare pattern none; two named filters would need three.
    EXPECT_LE(shown_chooser.wildcard.Freq(L'|'), 1);
    EXPECT_EQ(shown_chooser.style, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR | wxFD_MULTIPLE);

    const wxString one = toText(picked / "one.txt");
    const wxString two = toText(picked / pathOf("two 二.txt"));
    std::vector<wxString> paths = controls.filenamePaths();
    ASSERT_EQ(paths.size(), 2u);
    // Compared before the sort, because the field must list the paths in the same order as the
    // stored list. The chooser's own order is left open, so the contents are compared sorted.
    EXPECT_EQ(controls.filenameText()->GetValue(), paths[0] + L"," + paths[1]);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<wxString>{one, two}));
    EXPECT_TRUE(shown.waitForFocus(controls.filenameText()));
    EXPECT_EQ(std::filesystem::current_path(), picked);
}

TEST_F(Chooser, CancelChangesNothing) {
    ReplaceFrameInspector& controls = shown.controls();
    WorkingDirectory cwd(start);
    controls.filenameText()->SetValue(L"earlier text");
    // The field and the list get unrelated values, so rebuilding either one from the other would
    // show.
    controls.filenamePaths() = {L"/earlier/one", L"/earlier/two"};
    ASSERT_TRUE(shown.moveFocusTo(controls.sendButton()));

    DialogRecorder recorder;
    // Browse elsewhere and select a file first, as a user might, then cancel.
    native::ChooserUser user(picked, {"one.txt"}, false);
    recorder.drive_chooser = [&](wxFileDialog& chooser) { return user.step(chooser); };
    clickChooseFiles();

    ASSERT_EQ(recorder.choosers.size(), 1u);
    EXPECT_FALSE(recorder.chooser_timed_out);
    EXPECT_EQ(controls.filenameText()->GetValue(), L"earlier text");
    EXPECT_EQ(controls.filenamePaths(), (std::vector<wxString>{L"/earlier/one", L"/earlier/two"}));
    EXPECT_TRUE(shown.waitForFocus(controls.sendButton()));
    // Still the starting folder, although the chooser had browsed to the other one.
    EXPECT_EQ(std::filesystem::current_path(), start);
}

TEST(ChooserLanguage, IsTheUsersWhereTheSystemHasItWhileTheWindowKeepsItsTexts) {
    // Comes before CallOnInit, which has to find this locale already in effect.
    MessageLocale traditional_chinese("zh_TW.UTF-8");
    if (!traditional_chinese.available()) GTEST_SKIP() << traditional_chinese.why_not;
    // The application object's start, which takes the user's language.
    ASSERT_TRUE(wxTheApp->CallOnInit());
    ShownFrame shown(dynamic_cast<ReplaceFrame*>(wxTheApp->GetTopWindow()));

    DialogRecorder recorder;
    std::optional<native::ChooserTexts> texts;
    // Kept apart from texts, so a callback that never ran is told from texts that could not be
    // read.
    bool asked = false;
    recorder.drive_chooser = [&](wxFileDialog& chooser) {
        texts = native::chooserTexts(chooser);
        asked = true;
        // Ends the chooser from inside the callback, after its texts are read, so the click below
        // can return.
        native::cancel(chooser);
        return false;
    };
    native::click(*shown.controls().selectFileButton());
    ASSERT_TRUE(asked);
    ASSERT_TRUE(texts.has_value());
    // GTK's own words, and the toolkit's name of the filter of every file.
    EXPECT_NE(texts->cancel.find("取消"), std::string::npos) << texts->cancel;
    EXPECT_NE(texts->open.find("開啟"), std::string::npos) << texts->open;
    EXPECT_EQ(texts->filter, "檔案 (*)");
    ASSERT_EQ(recorder.choosers.size(), 1u);
    EXPECT_EQ(recorder.choosers[0].message, L"選擇檔案");
    EXPECT_EQ(shown.controls().selectFileButton()->GetLabel(), L"選擇檔案");
}

}  // namespace
