// Files dropped on the window fill the list as a choice in the chooser does,
// wherever they land; what is dropped goes through Send's checks as typed
// text does; nothing is taken while a run is under way.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "support/dialog_recorder.h"
#include "support/drop.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

// The working directory is "start"; the files are dropped from "dropped", so
// that the change of directory shows.
class FileDropOnWindow : public testing::Test {
protected:
    // The frame already exists when this runs, as members are built before SetUp.
    void SetUp() override {
        std::filesystem::create_directory(dir / "start");
        std::filesystem::create_directory(dir / "dropped");
        std::filesystem::create_directory(dir / "dropped" / "folder");
        writeOldFile(dir / "dropped" / "one.txt", "1\n");
        writeOldFile(dir / "dropped" / pathOf("二 two.txt"), "2\n");
        // Canonical paths, because the tests compare them with current_path(), which may come back
        // with symbolic links resolved. The directories must exist by now, or canonical() throws.
        start = std::filesystem::canonical(dir / "start");
        dropped = std::filesystem::canonical(dir / "dropped");
        one = toText(dropped / "one.txt");
        two = toText(dropped / pathOf("二 two.txt"));
    }

    // Declared before the frame and so destroyed after it: the window is gone before its files
    // are.
    TempDir dir;
    std::filesystem::path start;
    std::filesystem::path dropped;
    wxString one;
    wxString two;
    ShownFrame shown;
};

TEST_F(FileDropOnWindow, FilesDroppedOnAnyControlFillTheListAsAChoiceDoes) {
    ReplaceFrameInspector& controls = shown.controls();
    const wxString search = controls.sourceCodeText()->GetValue();
    for (wxWindow* control : controls.controls()) {
        SCOPED_TRACE(control->GetClassInfo()->GetClassName());
        // Set again for each control, since the drop in the pass before changed the directory.
        WorkingDirectory cwd(start);
        // Old text and an old path, so that a drop that adds to the list instead of replacing it
        // is noticed.
        controls.filenameText()->SetValue(L"earlier text");
        controls.filenamePaths() = {L"/earlier/one"};
        // Focus starts away from the list, so that its move there can be seen.
        ASSERT_TRUE(shown.moveFocusTo(controls.sendButton()));

        EXPECT_EQ(dropFiles(*control, {two, one}), wxDragCopy) << "copied, never moved: the source keeps its files";
        // The list keeps the order of the drop: two.txt was given first and stays first.
        EXPECT_EQ(controls.filenameText()->GetValue(), two + L"," + one);
        EXPECT_EQ(controls.filenamePaths(), (std::vector<wxString>{two, one}));
        EXPECT_TRUE(shown.waitForFocus(controls.filenameText()));
        EXPECT_EQ(std::filesystem::current_path(), dropped);
        EXPECT_EQ(controls.sourceCodeText()->GetValue(), search) << "no field but the list changes";
        EXPECT_EQ(controls.instCodeText()->GetValue(), L"");
    }
}

TEST_F(FileDropOnWindow, ADroppedFolderGetsTheMessageOfATypedOne) {
    ReplaceFrameInspector& controls = shown.controls();
    WorkingDirectory cwd(start);
    const wxString folder = toText(dropped / "folder");
    // The drop itself accepts a folder; only Send refuses it.
    ASSERT_EQ(dropFiles(*controls.filenameText(), {one, folder}), wxDragCopy);
    EXPECT_EQ(controls.filenameText()->GetValue(), one + L"," + folder);

    // one.txt is valid and comes before the folder in the list, so finding it unchanged shows that
    // the whole list is checked before the first file is touched.
    const FileState before = stateOf(dropped / "one.txt");
    DialogRecorder recorder;
    native::click(*controls.sendButton());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].message, folder + L" 不存在或不是檔案");
    EXPECT_EQ(recorder.boxes[0].caption, L"錯誤訊息對話");
    EXPECT_EQ(stateOf(dropped / "one.txt"), before) << "nothing ran";
}

TEST_F(FileDropOnWindow, NothingIsTakenWhileARunIsUnderWay) {
    ReplaceFrameInspector& controls = shown.controls();
    WorkingDirectory cwd(start);
    // The literal is split because a hex escape takes every hex digit after it: unsplit, "\x1Ab"
    // would be one escape and swallow the b.
    writeOldFile(dropped / "sub.txt", "a\x1A" "b\n");
    const wxString file = toText(dropped / "sub.txt");
    controls.filenameText()->SetValue(file);

    // The run waits at its report: a drop there finds the frame held.
    DialogRecorder recorder;
    std::vector<wxDragResult> answers;
    // Called while the report is up, so these drops happen inside Send's handler. They try a file
    // on the list, a file on a button and a text on a field; the answers are compared after the
    // run.
    recorder.on_box = [&](const RecordedBox&) {
        answers.push_back(dropFiles(*controls.filenameText(), {one}));
        answers.push_back(dropFiles(*controls.selectFileButton(), {one}));
        answers.push_back(dropText(*controls.instCodeText(), L"typed", wxPoint(4, 4)));
    };
    native::click(*controls.sendButton());

    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(answers, (std::vector<wxDragResult>{wxDragNone, wxDragNone, wxDragNone}));
    EXPECT_EQ(controls.filenameText()->GetValue(), file);
    EXPECT_EQ(controls.instCodeText()->GetValue(), L"");
    // The list was set as text, so there were no stored paths before the run; a refused drop must
    // not leave any.
    EXPECT_TRUE(controls.filenamePaths().empty());
    EXPECT_EQ(std::filesystem::current_path(), start);

    // Once the run is over, the window takes drops again.
    EXPECT_EQ(dropFiles(*controls.filenameText(), {one}), wxDragCopy);
    EXPECT_EQ(controls.filenameText()->GetValue(), one);
}

TEST_F(FileDropOnWindow, TextDroppedOnAFieldGoesInWhereItIsDroppedAndTheListStays) {
    ReplaceFrameInspector& controls = shown.controls();
    controls.filenameText()->SetValue(L"a.txt");
    wxTextCtrl* field = controls.instCodeText();
    field->SetValue(L"會議");
    // The drop point is turned into a place in the text by way of the field's layout, so the text
    // must be laid out first.
    ASSERT_TRUE(runLoopUntil([&] { return native::isLaidOut(*field); }));
    const wxSize size = field->GetClientSize();

    // A point near the right edge lies past the two characters, so the text goes in at the end; x
    // = 0 below puts it in front.
    EXPECT_EQ(dropText(*field, L"紀錄", wxPoint(size.x - 2, size.y / 2)), wxDragCopy);
    EXPECT_EQ(field->GetValue(), L"會議紀錄");
    EXPECT_EQ(dropText(*field, L"舊", wxPoint(0, size.y / 2)), wxDragCopy);
    EXPECT_EQ(field->GetValue(), L"舊會議紀錄");
    EXPECT_EQ(controls.filenameText()->GetValue(), L"a.txt");
    EXPECT_TRUE(controls.filenamePaths().empty());

    // A text dropped beside the fields (on a label, a button) is nobody's.
    EXPECT_EQ(dropText(*controls.sendButton(), L"舊", wxPoint(4, 4)), wxDragNone);
}

}  // namespace
