#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/frame.h>
#include <wx/string.h>

class wxDialog;

#include "engine/line_list.h"
#include "engine/progress.h"

class wxBoxSizer;
class wxButton;
class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

// What replaceInLines hands back besides the changed list.
struct LineReplacement {
    std::uint64_t count = 0;
    std::vector<std::string> line_number;  // decimal, counted from 1, rising
};

class ReplaceFrame : public wxFrame {
public:
    ReplaceFrame(wxWindow* parent, const wxString& title);
    void InitUI();

    void onSelectFileBtnClick(wxCommandEvent& event);
    void onSendBtnClick(wxCommandEvent& event);
    bool hasNoError(const wxString& source_code, const wxString& inst_code,
                    const std::vector<wxString>& entries);

    void executeChange(const wxString& source_code, const wxString& inst_code,
                       const std::vector<wxString>& entries);

    void dialog(const wxString& message, wxWindow* this_text, const wxString& caption);

    // The engine: text is UTF-8 throughout; no window member is touched.
    // An absent encoding name stands for the locale's encoding. Each reports
    // to `progress` between the pieces of its work.
    static std::optional<std::string> getCoding(const std::filesystem::path& fn,
                                                Progress& progress = Progress::none());
    static LineList getContent(const std::filesystem::path& fn, const std::optional<std::string>& coding,
                               Progress& progress = Progress::none());
    static LineReplacement replaceInLines(LineList& content, std::string_view search,
                                          std::string_view replacement, Progress& progress = Progress::none());
    static void writeFile(const std::filesystem::path& fn, const LineList& content,
                          const std::optional<std::string>& coding, Progress& progress = Progress::none());

private:
    friend class ReplaceFrameInspector;  // lets the GUI tests reach the controls
    friend class ReplaceApp;             // reports a failed run with the focus on send_btn

    // dialog() in its two steps: the box made, then shown and the focus given.
    // A run makes the box of its report while its progress window still holds
    // the frame: a long report's box takes a pause of its own to make.
    std::unique_ptr<wxDialog> makeDialog(const wxString& message, const wxString& caption);
    void showDialog(wxDialog& box, wxWindow* this_text);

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
};
