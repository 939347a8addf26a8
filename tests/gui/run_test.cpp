/*
 * Drives the real window through whole runs: fills in the search, replacement and file list
 * fields, presses Send, then compares the recorded boxes and the files on disk with what is
 * expected. Two tests walk a table of cases with one shown frame, so state left by one case is
 * carried into the next, while the temporary folder and the dialog recorder are new for each case.
 * File states are taken after the files are written and before Send, since modification times tell
 * a rewritten file from an untouched one. Two tests click Send and can look at the boxes directly;
 * the failure test presses a key and has to turn the event loop first.
 */
#include <map>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

// Expected state of one file after the run. The name must also be among the case's `files`, as the
// test looks up the earlier state under it.
struct FileAfter {
    std::string name;
    std::string bytes;
    bool rewritten;  // else its bytes and modification time stay
};

struct RunCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes before
    wxString search;
    wxString replacement;
    wxString file_list;  // "{dir}" is the folder, also the working directory
    std::vector<FileAfter> after;
    // One report for each entry of the list, in list order; "{dir}" is expanded here too.
    std::vector<wxString> reports;
};

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// Joins the numbers with single blanks and leaves none at the end: 3 gives "1 2 3", 0 gives an
// empty text.
wxString numbersUpTo(int last) {
    wxString text;
    for (int i = 1; i <= last; ++i) text << (i > 1 ? L" " : L"") << i;
    return text;
}

const wxString sub = wxUniChar(0x1A);

std::vector<RunCase> runCases() {
    // The duplicate entry shows that one pass does not search its own result: "aabb" loses the
    // inner "ab" and becomes "ab", the second entry deletes that and the emptied line with it, and
    // the third finds nothing. Within a case, `files` has to be in the order in which listFolder
    // gives the names, because the test joins them as they stand.
    return {
        {"defaults delete SUB, a line left empty leaves the file",
         {{"sub.txt", "one\ntwo\nthr\x1A" "ee\nfour\nfive\nsix\n\x1A\neight"}},
         sub, L"", L"{dir}/sub.txt",
         {{"sub.txt", rewritten("one\ntwo\nthree\nfour\nfive\nsix\neight"), true}},
         {L"刪除完成\uFF0C在 {dir}/sub.txt 刪掉了 " + sub + L" 共 2 個 分別出現在第 3 7 行"}},
        {"a replacement of one blank",
         {{"blank.txt", "axb\nx\nc\n"}},
         L"x", L" ", L"{dir}/blank.txt",
         {{"blank.txt", rewritten("a b\nc\n"), true}},
         {L"取代完成\uFF0C在 {dir}/blank.txt 將 x 取代成   共 2 個 分別出現在第 1 2 行"}},
        {"no occurrence: never written",
         {{"none.txt", "nothing to find\r\n"}},
         L"x", L"y", L"{dir}/none.txt",
         {{"none.txt", "nothing to find\r\n", false}},
         {L"檔案 {dir}/none.txt 沒有任何 x"}},
        {"a replacement equal to the search text still rewrites",
         {{"same.txt", "a-a\r\nb\r\n"}},
         L"a", L"a", L"{dir}/same.txt",
         {{"same.txt", rewritten("a-a\nb\n"), true}},
         {L"取代完成\uFF0C在 {dir}/same.txt 將 a 取代成 a 共 2 個 分別出現在第 1 行"}},
        {"a duplicate entry is read again as rewritten",
         {{"twice.txt", "aabb\nkeep\n"}},
         L"ab", L"", L"{dir}/twice.txt,{dir}/twice.txt,{dir}/twice.txt",
         {{"twice.txt", rewritten("keep\n"), true}},
         {L"刪除完成\uFF0C在 {dir}/twice.txt 刪掉了 ab 共 1 個 分別出現在第 1 行",
          L"刪除完成\uFF0C在 {dir}/twice.txt 刪掉了 ab 共 1 個 分別出現在第 1 行",
          L"檔案 {dir}/twice.txt 沒有任何 ab"}},
        {"white space around an entry: the report names the trimmed file",
         {{"spaced.txt", "x\n"}},
         L"x", L"y", L"\u3000 {dir}/spaced.txt\t",
         {{"spaced.txt", rewritten("y\n"), true}},
         {L"取代完成\uFF0C在 {dir}/spaced.txt 將 x 取代成 y 共 1 個 分別出現在第 1 行"}},
        {"entries in order, a relative one in the working directory",
         {{"abs.txt", "z\n"}, {"rel.txt", "x\n"}},
         L"x", L"y", L"rel.txt,{dir}/abs.txt",
         {{"abs.txt", "z\n", false}, {"rel.txt", rewritten("y\n"), true}},
         {L"取代完成\uFF0C在 rel.txt 將 x 取代成 y 共 1 個 分別出現在第 1 行", L"檔案 {dir}/abs.txt 沒有任何 x"}},
        {"Chinese names and texts",
         {{"中文.txt", "甲乙丙\n乙\n"}},
         L"乙", L"丁", L"{dir}/中文.txt",
         {{"中文.txt", rewritten("甲丁丙\n丁\n"), true}},
         {L"取代完成\uFF0C在 {dir}/中文.txt 將 乙 取代成 丁 共 2 個 分別出現在第 1 2 行"}},
        {"the line numbers are never shortened",
         {{"long.txt", repeated("x\x1Ay\n", 1500)}},
         sub, L"", L"{dir}/long.txt",
         {{"long.txt", rewritten(repeated("xy\n", 1500)), true}},
         {L"刪除完成\uFF0C在 {dir}/long.txt 刪掉了 " + sub + L" 共 1500 個 分別出現在第 " + numbersUpTo(1500) +
          L" 行"}},
    };
}

TEST(Run, EachFileHandledInOrderAndReportedWithItsOwnText) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();

    for (const RunCase& c : runCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Lets the relative entry "rel.txt" resolve to the case's folder. Declared after `dir`, so
        // it is destroyed before it.
        WorkingDirectory cwd(dir.path());
        std::map<std::string, FileState> before;
        for (const auto& [name, bytes] : c.files) {
            writeOldFile(dir.path() / pathOf(name), bytes);
            before[name] = stateOf(dir.path() / pathOf(name));
        }
        const wxString file_list = expand(c.file_list, dir);
        controls.sourceCodeText()->SetValue(c.search);
        controls.instCodeText()->SetValue(c.replacement);
        controls.filenameText()->SetValue(file_list);
        // Takes the focus off Send first, so that the later wait for focus there shows that the
        // run put it there.
        ASSERT_TRUE(shown.moveFocusTo(controls.readmeText()));

        DialogRecorder recorder;
        native::click(*controls.sendButton());

        // Stops the test on a wrong count, which keeps the indexing below within `boxes`.
        ASSERT_EQ(recorder.boxes.size(), c.reports.size());
        for (std::size_t i = 0; i < c.reports.size(); ++i) {
            EXPECT_EQ(recorder.boxes[i].message, expand(c.reports[i], dir)) << "report " << i;
            EXPECT_EQ(recorder.boxes[i].caption, L"執行完成對話");
            EXPECT_EQ(recorder.boxes[i].style, wxOK);
            EXPECT_EQ(recorder.boxes[i].ok_label, L"確定");
        }
        for (const FileAfter& file : c.after) {
            const FileState now = stateOf(dir.path() / pathOf(file.name));
            EXPECT_EQ(now.bytes, file.bytes) << file.name;
            // Equal bytes alone would not show that a file without a hit was left unwritten; the
            // modification time does.
            EXPECT_EQ(now.modified != before[file.name].modified, file.rewritten) << file.name;
        }
        std::string names;  // nothing left behind by the writes
        for (const auto& [name, bytes] : c.files) names += name + "\n";
        EXPECT_EQ(listFolder(dir.path()), names);
        EXPECT_TRUE(shown.waitForFocus(controls.sendButton()));
        EXPECT_EQ(controls.sourceCodeText()->GetValue(), c.search);
        EXPECT_EQ(controls.instCodeText()->GetValue(), c.replacement);
        EXPECT_EQ(controls.filenameText()->GetValue(), file_list);
    }
}

// A report really shown by the system: the file name's characters are not
// read as markup, mnemonics or a format (and are allowed in a name on Windows).
TEST(Run, ReportShowsAFileNameWithMarkupAndFormatCharactersLiterally) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    TempDir dir;
    // Read as markup, "&lt;i&gt;" would come out as "<i>", so the shown text would differ from the
    // name.
    const std::string name = "a&b c&lt;i&gt; %s%d%n _d.txt";
    writeOldFile(dir / name, "x\n");
    const wxString file = toText(dir / name);
    controls.sourceCodeText()->SetValue(L"x");
    controls.instCodeText()->SetValue(L"%s");
    controls.filenameText()->SetValue(file);

    DialogRecorder recorder;
    // Has the box really put on the screen, which the check of `shown_text` depends on.
    recorder.show_boxes = true;
    native::click(*controls.sendButton());

    ASSERT_EQ(recorder.boxes.size(), 1u);
    const wxString expected = L"取代完成\uFF0C在 " + file + L" 將 x 取代成 %s 共 1 個 分別出現在第 1 行";
    EXPECT_EQ(recorder.boxes[0].message, expected);
    EXPECT_EQ(recorder.boxes[0].shown_text, expected.utf8_string());
    EXPECT_EQ(readBytes(dir / name), rewritten("%s\n"));
    EXPECT_TRUE(shown.waitForFocus(controls.sendButton()));
    // Comes after the other checks because GTEST_SKIP returns from the test; only the markup check
    // is given up on Wine.
    if (recorder.boxes[0].shown_as_markup && native::isWine()) GTEST_SKIP() << wine_mnemonics;
    EXPECT_FALSE(recorder.boxes[0].shown_as_markup);
}

// The second of three files fails. The failure leaves the handler, reaches
// the application object through the toolkit's own event loop and is shown
// there; the window goes on working.
struct FailureCase {
    const char* name;
    std::string second_file;
    wxString search;
    wxString replacement;
    // Text of 1.txt after its own successful turn, before `rewritten` is applied. Deleting x from
    // "one x\n" leaves "one \n": the blank at the end of the line stays.
    std::string first_after;
    std::vector<wxString> said;  // parts of the failure message
    bool second_vanishes = false;  // removed while the first report is open
};

std::string testData(const char* name) {
    return readBytes(std::filesystem::path(REPLACE_TEST_DATA) / name);
}

// Each second file fails for a different reason, while 1.txt succeeds under the same search and
// replacement. The invalid byte is counted from 1 with the byte order mark included: three bytes
// of mark, "bad " as bytes 4 to 7, then \xC3 as byte 8. The binary case passes the length 6, since
// a plain literal would end at its zero byte.
std::vector<FailureCase> failureCases() {
    return {
        {"bytes not valid in the detected encoding", "\xEF\xBB\xBF" "bad \xC3( x\n", L"x", L"", "one \n",
         {L"UTF-8", L"第 8 個位元組"}},
        {"a character of the new text that the encoding lacks", testData("iso-8859-1.txt"), L"e", L"中",
         "on中 x\n", {L"ISO-8859-1", L"第 1 行", L"「中」", L"U+4E2D"}},
        {"a binary file", std::string("two\0x\n", 6), L"x", L"", "one \n", {L"二進位檔案"}},
        {"a file gone before its turn", "two x\n", L"x", L"", "one \n",
         {L"無法開啟這個檔案", L"No such file or directory"}, true},
    };
}

// The key press is only queued here; the handler runs when the caller turns the event loop, so a
// failure takes the toolkit's own path. ASSERT_TRUE needs a function returning void, and when it
// fails it leaves this helper, not the calling test.
void pressSendWithKeyboard(ShownFrame& shown) {
    ASSERT_TRUE(shown.moveFocusTo(shown.controls().sendButton()));
    wxUIActionSimulator().Char(WXK_SPACE);
}

TEST(Run, FailureEndsTheRunAtItsFileAndIsShownOnceThroughTheEventLoop) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();

    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeOldFile(dir / "1.txt", "one x\n");
        writeOldFile(dir / "2.txt", c.second_file);
        writeOldFile(dir / "3.txt", "three x\n");
        const FileState second = stateOf(dir / "2.txt");
        const FileState third = stateOf(dir / "3.txt");
        const wxString file_list = expand(L"{dir}/1.txt,{dir}/2.txt,{dir}/3.txt", dir);
        controls.sourceCodeText()->SetValue(c.search);
        controls.instCodeText()->SetValue(c.replacement);
        controls.filenameText()->SetValue(file_list);

        DialogRecorder recorder;
        if (c.second_vanishes) {
            // Removing a file that is already gone just returns false, so a further call for the
            // failure's box does no harm.
            recorder.on_box = [&](const RecordedBox&) { std::filesystem::remove(dir / "2.txt"); };
        }
        pressSendWithKeyboard(shown);
        ASSERT_TRUE(runLoopUntil([&] { return recorder.boxes.size() >= 2; }));
        // Gives a surplus box time to appear; without it the count of two could be checked too
        // early.
        runLoopFor(100ms);

        ASSERT_EQ(recorder.boxes.size(), 2u);
        EXPECT_EQ(recorder.boxes[0].caption, L"執行完成對話");
        // An empty replacement is reported as a deletion, any other as a replacement, and the
        // table holds both.
        EXPECT_TRUE(recorder.boxes[0].message.StartsWith(expand(L"刪除完成\uFF0C在 {dir}/1.txt ", dir)) ||
                    recorder.boxes[0].message.StartsWith(expand(L"取代完成\uFF0C在 {dir}/1.txt ", dir)))
            << recorder.boxes[0].message.utf8_string();
        EXPECT_EQ(readBytes(dir / "1.txt"), rewritten(c.first_after));

        const RecordedBox& failure = recorder.boxes[1];
        EXPECT_EQ(failure.caption, L"錯誤訊息對話");
        EXPECT_EQ(failure.style, wxOK);
        EXPECT_EQ(failure.ok_label, L"確定");
        EXPECT_TRUE(failure.message.StartsWith(expand(L"無法處理檔案 {dir}/2.txt：\n", dir)))
            << failure.message.utf8_string();
        for (const wxString& part : c.said) {
            EXPECT_NE(failure.message.find(part), wxString::npos) << part.utf8_string();
        }
        EXPECT_TRUE(failure.message.EndsWith(L"\n這個檔案維持原樣，清單中在它之後的檔案都沒有處理。"));

        if (!c.second_vanishes) {
            EXPECT_EQ(stateOf(dir / "2.txt"), second);
        }
        EXPECT_EQ(stateOf(dir / "3.txt"), third);
        EXPECT_EQ(listFolder(dir.path()), c.second_vanishes ? "1.txt\n3.txt\n" : "1.txt\n2.txt\n3.txt\n");
        EXPECT_TRUE(shown.waitForFocus(controls.sendButton()));
        EXPECT_EQ(controls.filenameText()->GetValue(), file_list);
        EXPECT_TRUE(shown.frame().IsShown());

        // The next Send works.
        controls.filenameText()->SetValue(expand(L"{dir}/3.txt", dir));
        // Without this the wait below would be satisfied at once by the old boxes. `failure`
        // refers into this vector and must not be used from here on.
        recorder.boxes.clear();
        recorder.on_box = nullptr;
        pressSendWithKeyboard(shown);
        ASSERT_TRUE(runLoopUntil([&] { return !recorder.boxes.empty(); }));
        EXPECT_EQ(recorder.boxes[0].caption, L"執行完成對話");
        // "three x" holds both an x and an e, so each case's search text finds something and
        // 3.txt, untouched until now, is rewritten.
        EXPECT_NE(stateOf(dir / "3.txt"), third);
    }
}

}  // namespace
