// Files named on the command line (a file manager's "Open with" or "Send to")
// fill the list as a choice in the chooser does; nothing runs before Send.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "support/dialog_recorder.h"
#include "support/files.h"
#include "support/native_widgets.h"
#include "support/shown_frame.h"

namespace {

// The application object's command line, as if the program had been started
// with `arguments`; the test program's own comes back afterwards.
class CommandLine {
public:
    explicit CommandLine(const std::vector<wxString>& arguments) {
        for (int i = 0; i < wxTheApp->argc; ++i) before_.push_back(wxTheApp->argv[i]);
        set(arguments);
    }
    ~CommandLine() { set(before_); }
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

private:
    static void set(const std::vector<wxString>& arguments) {
        std::vector<std::wstring> texts(arguments.begin(), arguments.end());
        std::vector<wchar_t*> argv;
        for (std::wstring& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        wxTheApp->argc = static_cast<int>(arguments.size());
        wxTheApp->argv.Init(wxTheApp->argc, argv.data());
    }

    std::vector<wxString> before_;
};

TEST(CommandLineFiles, FillTheListAsAChoiceDoesAndNothingRuns) {
    TempDir dir;
    std::filesystem::create_directory(dir / "notes");
    writeOldFile(dir / "notes" / "a.txt", "a\x1A\n");
    writeOldFile(dir / "notes" / pathOf("會議 紀錄.txt"), "b\x1A\n");
    const std::filesystem::path start = std::filesystem::canonical(dir.path());
    const std::filesystem::path notes = start / "notes";
    const FileState a_before = stateOf(notes / "a.txt");
    WorkingDirectory cwd(start);

    // A relative name, an absolute one, and one that names no file.
    CommandLine arguments({L"replace-content", L"notes/a.txt", toText(notes / pathOf("會議 紀錄.txt")),
                           L"missing.txt"});
    DialogRecorder recorder;
    ASSERT_TRUE(wxTheApp->CallOnInit());
    auto* started = dynamic_cast<ReplaceFrame*>(wxTheApp->GetTopWindow());
    ASSERT_NE(started, nullptr);
    ShownFrame shown(started);
    ReplaceFrameInspector& controls = shown.controls();

    const std::vector<wxString> full_paths = {toText(start / "notes" / "a.txt"),
                                              toText(notes / pathOf("會議 紀錄.txt")),
                                              toText(start / "missing.txt")};
    EXPECT_EQ(controls.filenamePaths(), full_paths);
    EXPECT_EQ(controls.filenameText()->GetValue(), full_paths[0] + L"," + full_paths[1] + L"," + full_paths[2]);
    EXPECT_TRUE(shown.waitForFocus(controls.filenameText()));
    // In view at the first look, though the window opens scrolled to its top.
    const wxRect field = controls.filenameText()->GetRect();
    EXPECT_GE(field.GetTop(), 0);
    EXPECT_LE(field.GetBottom(), controls.filenameText()->GetParent()->GetClientSize().y);
    EXPECT_EQ(std::filesystem::current_path(), notes);
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(stateOf(notes / "a.txt"), a_before);

    // Send checks them as it checks typed names.
    native::click(*controls.sendButton());
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].message, full_paths[2] + L" 不存在或不是檔案");
    EXPECT_EQ(stateOf(notes / "a.txt"), a_before);
}

TEST(CommandLineFiles, NoneLeaveTheListEmpty) {
    CommandLine arguments({L"replace-content"});
    ASSERT_TRUE(wxTheApp->CallOnInit());
    ShownFrame shown(dynamic_cast<ReplaceFrame*>(wxTheApp->GetTopWindow()));
    EXPECT_EQ(shown.controls().filenameText()->GetValue(), L"");
    EXPECT_TRUE(shown.controls().filenamePaths().empty());
    EXPECT_TRUE(shown.waitForFocus(shown.controls().sourceCodeText()));
}

}  // namespace
