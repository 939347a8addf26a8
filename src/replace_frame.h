#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/file_run.h"
#include "app/run_stop.h"
#include "app/run_timing.h"
#include "app/run_window.h"
#include "engine/file_turn.h"

class wxBoxSizer;
class wxButton;
class wxCloseEvent;
class wxSizeEvent;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

// The one window. A run over the files reaches it only as a RunWindow.
class ReplaceFrame : public wxFrame, private RunWindow {
public:
    ReplaceFrame(wxWindow* parent, const wxString& title);
    void InitUI();

    void onSelectFileBtnClick(wxCommandEvent& event);
    void onSendBtnClick(wxCommandEvent& event);
    bool hasNoError(const wxString& source_code, const wxString& inst_code,
                    const std::vector<wxString>& entries);

    // The run over the files (app/file_run.h), within a Send's run, which may
    // stop it at any file with RunStopped.
    void executeChange(const wxString& source_code, const wxString& inst_code,
                       const std::vector<wxString>& entries) {
        FileRun(*this).execute(source_code, inst_code, entries);
    }

    void dialog(const wxString& message, wxWindow* this_text, const wxString& caption);

    // The engine's steps of a file's turn (engine/file_turn.h); no window member is touched.
    static std::optional<std::string> getCoding(const std::filesystem::path& fn,
                                                Progress& progress = Progress::none()) {
        return ::getCoding(fn, progress);
    }
    static LineList getContent(const std::filesystem::path& fn, const std::optional<std::string>& coding,
                               Progress& progress = Progress::none()) {
        return ::getContent(fn, coding, progress);
    }
    static LineReplacement replaceInLines(LineList& content, std::string_view search,
                                          std::string_view replacement, Progress& progress = Progress::none()) {
        return ::replaceInLines(content, search, replacement, progress);
    }
    static void writeFile(const std::filesystem::path& fn, const LineList& content,
                          const std::optional<std::string>& coding, Progress& progress = Progress::none()) {
        ::writeFile(fn, content, coding, progress);
    }

private:
    friend class ReplaceFrameInspector;  // lets the GUI tests reach the controls
    friend class ReplaceApp;             // reports a failed run with the focus on send_btn; ends a session;
                                         // fills the list with the files named on the command line
    friend class FileDrop;               // fills the list with the files dropped on the window

    // The file list made from files handed over whole (chosen, dropped, or
    // named on the command line): their full paths joined by commas, the
    // focus on the field, and their folder the working directory.
    void fillFileList(const std::vector<wxString>& paths);
    // Scrolls the panel so that the file list is in view.
    void showFileList();
    // Whether a drop may change a field now: not under a run, nor under a box.
    bool takesDrops() const;

    // A run holds the frame from Send to its end: a second Send and the file
    // chooser do nothing, no field can be edited by any route, and a close
    // (of the frame, or by a signal) waits for the run to stop.
    bool runUnderWay() const { return run_stop.has_value(); }
    void holdFields(bool hold);
    // What follows a run that stopped, failed or ended: the program's end, a
    // box, or nothing.
    void endRun(const RunStop& stop, std::exception_ptr failure);
    void onClose(wxCloseEvent& event);
    void onSize(wxSizeEvent& event);
    // Notices a signal while no run is under way to notice it.
    void onStopSignalTimer(wxTimerEvent& event);
    // Destroys the frame, which ends the program, once no run or box holds it.
    void closeNow();
    // Ends the modal box or chooser that is up, if one is; tells whether one was.
    bool endShownBox();

    // dialog() in its two steps: the box made, then shown and the focus given.
    // A run makes the box of its report while its progress window still holds
    // the frame: a long report's box takes a pause of its own to make.
    std::unique_ptr<wxDialog> makeDialog(const wxString& message, const wxString& caption);
    void showDialog(wxDialog& box, wxWindow* this_text);
    // Shows a modal dialog of the frame's so that a close or a signal can end it.
    int showModal(wxDialog& box);

    // What the run under way has of the frame; after each report the focus is Send's.
    wxWindow& runParent() override { return *this; }
    RunStop& runStop() override { return *run_stop; }
    const RunTiming& runTiming() const override { return run_timing; }
    std::unique_ptr<wxDialog> makeRunBox(const wxString& message, const wxString& caption) override;
    void showRunBox(wxDialog& box) override;

    wxString default_code;
    std::vector<wxString> filename_paths;
    wxBoxSizer* main_sizer = nullptr;
    wxStaticText* source_code_label = nullptr;
    wxTextCtrl* source_code_text = nullptr;
    wxStaticText* inst_code_label = nullptr;
    wxTextCtrl* inst_code_text = nullptr;
    wxButton* select_file_btn = nullptr;
    wxStaticText* filename_label = nullptr;
    wxTextCtrl* filename_text = nullptr;
    wxButton* send_btn = nullptr;
    wxStaticText* readme_label = nullptr;
    wxTextCtrl* readme_text = nullptr;

    std::optional<RunStop> run_stop;  // the run under way, if any
    RunTiming run_timing;
    wxWeakRef<wxDialog> shown_box;
    wxTimer stop_signal_timer;
};
