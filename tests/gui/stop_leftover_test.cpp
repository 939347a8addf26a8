// A stop that leaves a file of the program's beside the file at hand, which
// then cannot be removed, names it in a box before the run ends as the stop
// ends it.
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include "app/file_list.h"
#include "engine/file_error.h"
#include "support/dialog_recorder.h"
#include "support/event_loop.h"
#include "support/files.h"
#include "support/shown_frame.h"

#ifndef _WIN32
#include "engine/posix/immutable_folder.h"
#include "support/large_text.h"
#include "support/native_widgets.h"
#endif

namespace {

namespace fs = std::filesystem;

const wchar_t* const stopped_at = L"已在處理檔案 ";

// The box of a stop at `file` that left `left` beside it, holding `what`.
wxString stopThatLeft(const fs::path& file, const fs::path& left, const wchar_t* what) {
    return stopped_at + toText(file) + L" 時停止執行。\n這個檔案維持原樣，清單中在它之後的檔案都沒有處理。\n" + what +
           displayName(left) + L"（1234 位元組，存放" +
           (std::wstring(what).find(L"備份") != std::wstring::npos ? L"原本的完整內容" : L"新的內容") +
           L"），可以把它刪除。";
}

// The stop's failure as the engine hands it over: the write's failure, its
// cause the stop, telling what could not be removed.
std::exception_ptr failureLeaving(const fs::path& file, const fs::path& left, FileError::LeftBehind::Holding holds) {
    return std::make_exception_ptr(FileError(
        file, FileError::Kind::cannot_write,
        {.cause = "the run was stopped; removing " + left.string() + ": Operation not permitted",
         .left_behind = FileError::LeftBehind{.file = left, .size = 1234, .holds = holds}}));
}

struct LeftCase {
    const char* name;
    RunStop::Reason reason;
    FileError::LeftBehind::Holding holds;
    const wchar_t* what;
};

void PrintTo(const LeftCase& c, std::ostream* os) { *os << c.name; }

class StopLeavingAFile : public testing::TestWithParam<LeftCase> {};

// Pressed in the progress window, the stop's own box names the file left;
// by a close, that box comes first and then the frame goes.
TEST_P(StopLeavingAFile, NamesItThenEndsAsTheStopEnds) {
    const LeftCase& test = GetParam();
    ShownFrame shown;
    TempDir dir;
    const fs::path file = dir / "a.txt";
    const fs::path left = dir / ".a.txt.backup-Xq3f9Z";
    RunStop stop;
    stop.request(test.reason);
    stop.stoppedAt(toText(file));

    DialogRecorder recorder;
    shown.controls().endRun(stop, failureLeaving(file, left, test.holds));

    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].message, stopThatLeft(file, left, test.what));
    EXPECT_EQ(recorder.boxes[0].caption, L"錯誤訊息對話");
    const bool closes = test.reason != RunStop::Reason::button;
    EXPECT_EQ(runLoopUntil([&] { return shown.frameGone(); }, closes ? 5s : 200ms), closes);
}

INSTANTIATE_TEST_SUITE_P(
    RunStop, StopLeavingAFile,
    testing::Values(LeftCase{"buttonLeavingTheBackup", RunStop::Reason::button,
                             FileError::LeftBehind::Holding::former_content, L"無法刪除的備份留在 "},
                    LeftCase{"buttonLeavingTheNewFile", RunStop::Reason::button,
                             FileError::LeftBehind::Holding::new_content, L"無法刪除的暫存檔留在 "},
                    LeftCase{"closeLeavingTheBackup", RunStop::Reason::close,
                             FileError::LeftBehind::Holding::former_content, L"無法刪除的備份留在 "}),
    [](const testing::TestParamInfo<LeftCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32

// The backup of a rewrite in place, once it has its name; empty before.
fs::path backupIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".large.txt.backup-")) return entry.path();
    }
    return {};
}

// A whole run: the frame is closed while large.txt, which has a second hard
// link, is rewritten in place, and its folder then lets nothing be removed.
// The former content goes back, the backup stays, the box names it, and the
// frame goes after it.
TEST(StopLeavingAFile, ARunClosedDuringARewriteInPlaceNamesTheBackupItLeft) {
    ShownFrame shown;
    ReplaceFrameInspector& controls = shown.controls();
    TempDir dir;
    TempDir elsewhere;
    const fs::path file = dir / "large.txt";
    writeOldFile(file, largeText().before);
    fs::create_hard_link(file, elsewhere / "link.txt");
    controls.filenameText()->SetValue(toText(file));

    ImmutableFolder folder(dir.path());
    std::optional<bool> immutable;
    fs::path backup;
    // Acts at the first turn of the loop that sees the backup: the new
    // content is not in place before the backup's name is gone.
    Ticker close(5ms, [&] {
        backup = backupIn(dir.path());
        if (backup.empty()) return true;
        immutable = folder.set();
        native::requestClose(shown.frame());
        return false;
    });
    DialogRecorder recorder;
    native::click(*controls.sendButton());
    ASSERT_TRUE(runLoopUntil([&] { return shown.frameGone(); }));
    ASSERT_TRUE(immutable.has_value()) << "no turn of the loop saw the backup";
    if (!*immutable) GTEST_SKIP() << "the folder cannot be made immutable here";

    EXPECT_TRUE(readBytes(file) == largeText().before);
    EXPECT_EQ(listFolder(dir.path()), backup.filename().string() + "\nlarge.txt\n");
    ASSERT_EQ(recorder.boxes.size(), 1u);
    const wxString& message = recorder.boxes[0].message;
    EXPECT_TRUE(message.StartsWith(stopped_at + toText(file) + L" 時停止執行。\n這個檔案維持原樣")) << message;
    EXPECT_NE(message.Find(L"無法刪除的備份留在 " + displayName(backup)), wxNOT_FOUND) << message;
}

#endif

}  // namespace
