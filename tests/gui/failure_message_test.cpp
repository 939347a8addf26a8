/*
 * Checks the text the user reads when a run stops on an exception. Each test builds an error,
 * wraps it in an exception_ptr without throwing it, and compares the whole result of
 * failureMessage with a literal. The kind picks the sentence about the cause, while the optional
 * details add to it or change the ending. The endings matter most: they tell whether the file is
 * unchanged, rewritten or possibly damaged, and where a backup is. A change to any wording has to
 * be made here too.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/failure_message.h"
#include "engine/file_error.h"
#include "support/files.h"

namespace {

using Kind = FileError::Kind;

// The ending for errors that left the file as it was. It brings its own line break, so a cause is
// joined to it directly. Tests where a backup is kept spell out their own ending.
const wxString left_alone = L"\n這個檔案維持原樣，清單中在它之後的檔案都沒有處理。";

TEST(FailureMessage, NamesTheFileAndTheCauseInWordsForEachKind) {
    // One row: the error to build and the sentence expected between the file's name and the common
    // ending.
    struct Case {
        Kind kind;
        FileError::Details details;
        wxString cause;
    };
    // Offsets count from 0 but the message counts from 1, so byte_offset 0 reads as byte 1; line
    // numbers are shown as given. The system's words appear only for the open, read and write
    // failures; the other rows have a cause that must not show. The two unencodable rows differ in
    // whether the character is known: with it, both the character and its code point are named,
    // without it only the line.
    const Case cases[] = {
        {Kind::cannot_open, {.cause = "No such file or directory"},
         L"無法開啟這個檔案（系統的說明：No such file or directory）。"},
        {Kind::cannot_read, {.cause = "Input/output error"},
         L"讀取這個檔案時發生錯誤（系統的說明：Input/output error）。"},
        {Kind::binary_file, {.cause = "NUL byte at offset 3", .byte_offset = 3}, L"這是二進位檔案，不是文字檔案。"},
        {Kind::unknown_encoding, {.cause = "no converter", .encoding = "X-MAC-CYRILLIC"},
         L"偵測到的編碼 X-MAC-CYRILLIC 無法用來轉換這個檔案的文字。"},
        {Kind::invalid_bytes, {.cause = "invalid", .encoding = "BIG5", .byte_offset = 0},
         L"檔案的內容不是有效的 BIG5 編碼文字：從第 1 個位元組起無法解讀。"},
        {Kind::unencodable_character,
         {.cause = "line 12", .encoding = "ISO-8859-1", .line = 12, .character = U'\U0002A6A5'},
         L"取代後第 12 行的字元「\U0002A6A5」（U+2A6A5）無法以這個檔案的編碼 ISO-8859-1 表示。"},
        {Kind::unencodable_character, {.cause = "line 2", .encoding = "BIG5", .line = 2},
         L"取代後第 2 行的文字無法以這個檔案的編碼 BIG5 表示。"},
        {Kind::cannot_write, {.cause = "Read-only file system"},
         L"無法寫入這個檔案（系統的說明：Read-only file system）。"},
        // The step that was refused means nothing to the user; the program in the way does.
        {Kind::held_by_another_program, {.cause = "putting the new content in place of the file"},
         L"無法寫入這個檔案：另一個程式正開著它（例如正在檢視它或為它建立索引的程式）。關閉那個程式之後可以再試一次。"},
    };
    for (const Case& c : cases) {
        // The name holds markup characters, a format specifier, a space and Chinese text. All must
        // come out unchanged, which fails if the path is ever used as a format string or escaped
        // as markup.
        const FileError error(pathOf("/data/報告 <1>&%s.txt"), c.kind, c.details);
        EXPECT_EQ(failureMessage(std::make_exception_ptr(error)),
                  L"無法處理檔案 /data/報告 <1>&%s.txt：\n" + c.cause + left_alone);
    }
}

// When the former content could not be put back, the box must not claim the file is unchanged.
TEST(FailureMessage, SaysWhereTheFormerContentIsWhenItCouldNotBePutBack) {
    // The same kind as the last write failure in the table above, but with kept_backup set: the
    // cause reads the same and the ending changes.
    const FileError error("/data/a.txt", Kind::cannot_write,
                          {.cause = "No space left on device", .kept_backup = "/data/.a.txt.backup-Xy12"});
    EXPECT_EQ(failureMessage(std::make_exception_ptr(error)),
              L"無法處理檔案 /data/a.txt：\n無法寫入這個檔案（系統的說明：No space left on device）。\n"
              L"這個檔案沒能還原，原本的內容保存在 /data/.a.txt.backup-Xy12；清單中在它之後的檔案都沒有處理。");
}

// The file has its new content: the box must say so, and where the copy is left.
TEST(FailureMessage, SaysThatTheFileIsRewrittenWhenOnlyTheCopyOfItsFormerContentIsLeft) {
    // The cause already contains the backup's path, and the message still names it again from
    // kept_backup.
    const FileError error("/data/a.txt", Kind::copy_left_behind,
                          {.cause = "removing /data/.a.txt.former-xy12: Permission denied",
                           .kept_backup = "/data/.a.txt.former-xy12"});
    EXPECT_EQ(failureMessage(std::make_exception_ptr(error)),
              L"無法處理檔案 /data/a.txt：\n這個檔案已經寫入新的內容，但無法刪除原本內容的備份"
              L"（系統的說明：removing /data/.a.txt.former-xy12: Permission denied）。\n"
              L"備份留在 /data/.a.txt.former-xy12；清單中在它之後的檔案都沒有處理。");
}

TEST(FailureMessage, AChangeByAnotherProgramLeavesTheFileAsItIs) {
    // The cause given here does not show in the message. Nothing was written, so the common ending
    // holds.
    const FileError error("/data/a.txt", Kind::changed_by_another_program, {.cause = "its size has changed"});
    EXPECT_EQ(failureMessage(std::make_exception_ptr(error)),
              L"無法處理檔案 /data/a.txt：\n這個檔案在讀取之後被其他程式更改、移動或刪除了，"
              L"為了不蓋掉別人的更改，沒有寫入新的內容。" + left_alone);
}

// The file may be torn: the box must name the backup that holds its whole former content.
TEST(FailureMessage, NamesTheBackupOfAnInterruptedRewrite) {
    // The backup's path must come from kept_backup, as the cause that also mentions it is not
    // shown. This run left the file alone, yet the common ending would mislead, since the content
    // may be incomplete.
    const FileError error("/data/a.txt", Kind::interrupted_rewrite_found,
                          {.cause = "its whole former content is in /data/.a.txt.backup-Xy12",
                           .kept_backup = "/data/.a.txt.backup-Xy12"});
    EXPECT_EQ(failureMessage(std::make_exception_ptr(error)),
              L"無法處理檔案 /data/a.txt：\n上次在原處改寫這個檔案時中斷了，檔案的內容可能不完整。\n"
              L"改寫前的完整內容保存在備份 /data/.a.txt.backup-Xy12。這次沒有處理這個檔案，清單中在它之後的檔案也都沒有處理；"
              L"請先確認檔案的內容，需要時用備份還原，刪除備份之後才能再處理這個檔案。");
}

// Another program changed the file while it was rewritten in place: the box
// must say what the file holds now and name the backup of its former content.
TEST(FailureMessage, SaysWhatTheFileHoldsAfterAChangeDuringARewriteInPlace) {
    // Shared by both errors below: whichever way the file was changed, the backup has to be
    // checked and deleted before another run takes the file.
    const wxString backup_named =
        L"\n改寫前的完整內容保存在備份 /data/.a.txt.backup-Xy12。清單中在它之後的檔案都沒有處理；"
        L"請先確認檔案的內容，需要時用備份還原，刪除備份之後才能再處理這個檔案。";
    // byte_offset is the first byte after the new content: 40 bytes of it take offsets 0 to 39, so
    // the added part starts at the 41st byte. The count of 12 stays in the cause and is not shown.
    const FileError appended("/data/a.txt", Kind::changed_during_rewrite,
                             {.cause = "another program added 12 bytes after the new content while it was written",
                              .byte_offset = 40,
                              .kept_backup = "/data/.a.txt.backup-Xy12"});
    EXPECT_EQ(failureMessage(std::make_exception_ptr(appended)),
              L"無法處理檔案 /data/a.txt：\n在原處寫入新的內容時，其他程式同時在檔案後面加上了內容。"
              L"檔案現在是新的內容，從第 41 個位元組起是其他程式加上的內容，都保留著。" + backup_named);
    // Same kind and backup but no byte_offset, so the message cannot say where the other program's
    // content starts and only states that the file stays as it is now.
    const FileError changed("/data/a.txt", Kind::changed_during_rewrite,
                            {.cause = "another program changed it while the new content was written",
                             .kept_backup = "/data/.a.txt.backup-Xy12"});
    EXPECT_EQ(failureMessage(std::make_exception_ptr(changed)),
              L"無法處理檔案 /data/a.txt：\n在原處寫入新的內容時，其他程式同時更改了這個檔案，"
              L"為了不蓋掉別人的更改，檔案維持現在的樣子。" + backup_named);
}

// A rewrite another run is making is not called cut off: its backup is named
// as that run's, not to be deleted.
TEST(FailureMessage, ARewriteUnderWayIsNotCalledCutOff) {
    // Advice opposite to that for an interrupted rewrite: there the user deletes the backup, here
    // the live run still needs it.
    const FileError error("/data/a.txt", Kind::rewrite_under_way,
                          {.cause = "its backup /data/.a.txt.backup-1-2-Xy12ab is held by a live run",
                           .kept_backup = "/data/.a.txt.backup-1-2-Xy12ab"});
    EXPECT_EQ(failureMessage(std::make_exception_ptr(error)),
              L"無法處理檔案 /data/a.txt：\n另一個執行正在改寫這個檔案，這次沒有動它。\n"
              L"請等那個執行結束，再處理這個檔案；它的備份 /data/.a.txt.backup-1-2-Xy12ab 在改寫完成後會自行刪除，"
              L"請不要刪除它。清單中在它之後的檔案都沒有處理。");
}

// A file of the program's own that could not be removed is named, with its size and what it holds.
TEST(FailureMessage, NamesAFileThatCouldNotBeRemoved) {
    using Holding = FileError::LeftBehind::Holding;
    // With left_behind but no kept_backup, the leftover gets a paragraph of its own after the
    // common ending, with its size and the note that it may be deleted.
    const FileError temporary("/data/a.txt", Kind::cannot_write,
                              {.cause = "renaming: Operation not permitted",
                               .left_behind = FileError::LeftBehind{"/data/.a.txt.new-Ab12", 313, Holding::new_content}});
    EXPECT_EQ(failureMessage(std::make_exception_ptr(temporary)),
              L"無法處理檔案 /data/a.txt：\n無法寫入這個檔案（系統的說明：renaming: Operation not permitted）。" +
                  left_alone + L"\n無法刪除的暫存檔留在 /data/.a.txt.new-Ab12（313 位元組，存放新的內容），可以把它刪除。");
    // Here left_behind and kept_backup are the same file, so its size and content go into the
    // backup's sentence and no second paragraph follows.
    const FileError backup("/data/a.txt", Kind::copy_left_behind,
                           {.cause = "removing: Operation not permitted",
                            .kept_backup = "/data/.a.txt.backup-Ab12",
                            .left_behind = FileError::LeftBehind{"/data/.a.txt.backup-Ab12", 42, Holding::former_content}});
    EXPECT_EQ(failureMessage(std::make_exception_ptr(backup)),
              L"無法處理檔案 /data/a.txt：\n這個檔案已經寫入新的內容，但無法刪除原本內容的備份"
              L"（系統的說明：removing: Operation not permitted）。\n"
              L"備份留在 /data/.a.txt.backup-Ab12（42 位元組，存放原本的完整內容）；清單中在它之後的檔案都沒有處理。");
}

TEST(FailureMessage, AnyOtherExceptionStillGivesAMessage) {
    // For a standard exception, the text of what() gets a line of its own.
    EXPECT_EQ(failureMessage(std::make_exception_ptr(std::runtime_error("out of range"))),
              L"處理檔案時發生未預期的錯誤：\nout of range\n正在處理的檔案維持原樣，清單中在它之後的檔案都沒有處理。");
    // An int carries no text, so that line is dropped and the first sentence ends with a full stop
    // instead of a colon.
    EXPECT_EQ(failureMessage(std::make_exception_ptr(42)),
              L"處理檔案時發生未預期的錯誤。\n正在處理的檔案維持原樣，清單中在它之後的檔案都沒有處理。");
    // Rethrowing a null exception_ptr is undefined behaviour, so null has to be handled before any
    // rethrow; any text will do.
    EXPECT_FALSE(failureMessage(nullptr).empty());
}

}  // namespace
