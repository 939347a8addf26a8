/*
 * Runs tables of inputs through the real window, pressing the send button once for each row, and
 * compares what follows with the row: the box, the focus, the fields and the files. Both tests
 * hand their table to pressForEach, which keeps one window for the whole table but makes a new
 * folder for each row. A DialogRecorder answers the boxes, so a press returns without anyone at
 * the screen. The table of links runs only where canLink could make one.
 */
#include <span>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "support/dialog_recorder.h"
#include "support/files.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

// The values index focus_of in pressForEach, so both must keep the same order.
enum class Focus { search_field, file_field, send_button };

// One press of "送出"; an empty message means that the checks pass and the run starts.
struct CheckCase {
    // An empty search is refused, but one of blanks only is accepted: the text is not trimmed.
    const wchar_t* search;
    const wchar_t* file_list;
    // The whole text of the expected box, with {dir} replaced by the row's folder as in file_list.
    const wchar_t* message;
    Focus focus;
};

// Where several checks would fail, the row expects the message of the first: with both fields
// empty, the search text is named. An entry is quoted with its blanks, so "{dir}/a.txt," has an
// empty second entry and its message starts with the space that follows the name.
const CheckCase check_cases[] = {
    // 1: the search text
    {L"", L"", L"原始內容為必填", Focus::search_field},
    {L"", L"{dir}/a.txt", L"原始內容為必填", Focus::search_field},
    // 2: the first entry, trimmed
    {L"a", L"", L"尚未選擇檔案", Focus::file_field},
    {L"a", L"   ", L"尚未選擇檔案", Focus::file_field},
    {L"a", L"\u3000\u3000", L"尚未選擇檔案", Focus::file_field},
    {L"a", L",{dir}/a.txt", L"尚未選擇檔案", Focus::file_field},
    // 3: every entry, quoted as typed
    {L"a", L"{dir}/a.txt,", L" 不存在或不是檔案", Focus::file_field},
    {L"a", L"{dir}/a.txt,,{dir}/b.txt", L" 不存在或不是檔案", Focus::file_field},
    {L"a", L"{dir}/missing.txt,{dir}/a.txt", L"{dir}/missing.txt 不存在或不是檔案", Focus::file_field},
    {L"a", L"{dir}/a.txt, {dir}/gone1 ,{dir}/gone2", L" {dir}/gone1  不存在或不是檔案", Focus::file_field},
    {L"a", L"\u200B{dir}/a.txt", L"\u200B{dir}/a.txt 不存在或不是檔案", Focus::file_field},
    {L"a", L"\uFEFF{dir}/a.txt", L"\uFEFF{dir}/a.txt 不存在或不是檔案", Focus::file_field},
    {L"a", L"{dir}/a.txt\uFF0C{dir}/b.txt", L"{dir}/a.txt\uFF0C{dir}/b.txt 不存在或不是檔案", Focus::file_field},
    {L"a", L"{dir}/a.txt,{dir}/sub", L"{dir}/sub 不存在或不是檔案", Focus::file_field},
    {L"a", L"/dev/null", L"/dev/null 不存在或不是檔案", Focus::file_field},
    {L"a", L"{dir}/x,y.txt", L"{dir}/x 不存在或不是檔案", Focus::file_field},
    // all pass
    {L"   ", L"{dir}/a.txt", L"", Focus::send_button},
    {L"a", L" {dir}/a.txt\t,\u3000{dir}/b.txt\u00A0", L"", Focus::send_button},
    {L"a", L"a.txt", L"", Focus::send_button},
    {L"a", L"{dir}/a.txt,{dir}/a.txt", L"", Focus::send_button},
};

// Symbolic links are followed: to a file it passes, a dangling one does not.
const CheckCase link_cases[] = {
    {L"a", L"{dir}/link", L"", Focus::send_button},
    {L"a", L"{dir}/dangling", L"{dir}/dangling 不存在或不是檔案", Focus::file_field},
};

// Whether the system makes symbolic links for this process (Windows may
// refuse them without a privilege; the toolchain's library may lack them).
bool canLink(std::string& why_not) {
    TempDir dir;
    std::error_code error;
    // The target does not exist, which a symbolic link allows. The overload with an error code
    // reports a refusal instead of throwing, so the caller can skip the test.
    std::filesystem::create_symlink(dir / "target", dir / "link", error);
    why_not = error.message();
    return !error;
}

// Presses "送出" once for each case, in a fresh folder with the files above.
void pressForEach(std::span<const CheckCase> cases, bool with_links) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    wxWindow* const focus_of[] = {controls.sourceCodeText(), controls.filenameText(), controls.sendButton()};

    // The fields are set anew for each row, since the window still holds what the row before left
    // in it.
    for (const CheckCase& c : cases) {
        TempDir dir;
        SCOPED_TRACE(expand(c.file_list, dir).utf8_string());
        writeOldFile(dir / "a.txt", "alpha\n");
        writeOldFile(dir / "b.txt", "beta\n");
        writeOldFile(dir / "x,y.txt", "a comma\n");
        std::filesystem::create_directory(dir / "sub");
        if (with_links) {
            std::filesystem::create_symlink(dir / "a.txt", dir / "link");
            // Nothing creates the target, so this link stays dangling.
            std::filesystem::create_symlink(dir / "nothing", dir / "dangling");
        }
        // Taken before the press, to show afterwards that a refused press left both files as they
        // were.
        const FileState a = stateOf(dir / "a.txt");
        const FileState b = stateOf(dir / "b.txt");
        // Lets the row with the bare name "a.txt" find its file.
        WorkingDirectory cwd(dir.path());

        controls.sourceCodeText()->SetValue(c.search);
        controls.instCodeText()->SetValue(L"");
        const wxString file_list = expand(c.file_list, dir);
        controls.filenameText()->SetValue(file_list);
        // A marker that no row lists: finding it unchanged at the end shows that the press left
        // these paths alone.
        controls.filenamePaths() = {L"/earlier/choice"};
        // This field is none of the expected places, so the focus found later was not simply left
        // there. A failed ASSERT returns from this function, and the rows after it are not run.
        ASSERT_TRUE(shown.moveFocusTo(controls.readmeText()));

        // Has to exist before the click, as the boxes open while the press is handled.
        DialogRecorder recorder;
        native::click(*controls.sendButton());

        // A run that passes the checks ends in a box too, so no box at all is a failure for either
        // kind of row.
        ASSERT_FALSE(recorder.boxes.empty());
        const wxString message = expand(c.message, dir);
        if (!message.empty()) {
            // Exactly one box, even where several entries are bad: the row with gone1 and gone2
            // expects only gone1 to be named.
            ASSERT_EQ(recorder.boxes.size(), 1u);
            EXPECT_EQ(recorder.boxes[0].message, message);
            EXPECT_EQ(recorder.boxes[0].caption, L"錯誤訊息對話");
            EXPECT_EQ(recorder.boxes[0].style, wxOK);
            EXPECT_EQ(recorder.boxes[0].ok_label, L"確定");
            EXPECT_EQ(stateOf(dir / "a.txt"), a);
            EXPECT_EQ(stateOf(dir / "b.txt"), b);
        } else {
            // The caption alone tells that the run started; the report's text is not checked here.
            for (const RecordedBox& box : recorder.boxes) EXPECT_EQ(box.caption, L"執行完成對話");
        }
        EXPECT_TRUE(shown.waitForFocus(focus_of[static_cast<int>(c.focus)]));
        EXPECT_EQ(controls.sourceCodeText()->GetValue(), c.search);
        EXPECT_EQ(controls.filenameText()->GetValue(), file_list);
        EXPECT_EQ(controls.filenamePaths(), std::vector<wxString>{L"/earlier/choice"});
    }
}

TEST(SendChecks, OneMessagePerPressWithItsFocusAndNoFileTouched) {
    pressForEach(check_cases, false);
}

TEST(SendChecks, SymbolicLinksAreFollowed) {
    std::string why_not;
    if (!canLink(why_not)) GTEST_SKIP() << "no symbolic links here: " << why_not;
    // The links are made with the throwing overload, which is why canLink has to succeed first.
    pressForEach(link_cases, true);
}

}  // namespace
