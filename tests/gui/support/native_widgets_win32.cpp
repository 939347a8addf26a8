#include "support/native_widgets.h"

#include <windows.h>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

// Message boxes and file choosers are the system's own dialogs, shown in this
// thread; they are found by their title among its windows. The classic
// message box and Wine's task dialog hold their text in static controls.
namespace native {
namespace {

std::wstring textOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::string utf8(const std::wstring& text) {
    return wxString(text).utf8_string();
}

// The shown dialog of this thread whose title is `title`.
HWND shownDialog(const wxString& title) {
    struct Search {
        std::wstring title;
        HWND found = nullptr;
    } search{title.ToStdWstring()};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            if (!IsWindowVisible(window) || classOf(window) != L"#32770" || textOf(window) != search.title) {
                return TRUE;
            }
            search.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> childrenOfClass(HWND parent, const wchar_t* name) {
    struct Search {
        const wchar_t* name;
        std::vector<HWND> found;
    } search{name, {}};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && classOf(window) == search.name) search.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void press(HWND button) {
    if (button) SendMessageW(button, BM_CLICK, 0, 0);
}

std::optional<wxRect> rectOf(HWND window) {
    RECT rect;
    if (!window || !GetWindowRect(window, &rect)) return std::nullopt;
    return wxRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// The chooser's file-name field: an edit control, or one inside a combo box.
HWND fileNameField(HWND chooser) {
    constexpr int edit_id = 0x480;   // edt1
    constexpr int combo_id = 0x47C;  // cmb13
    if (HWND field = GetDlgItem(chooser, edit_id)) return field;
    HWND combo = GetDlgItem(chooser, combo_id);
    return combo ? FindWindowExW(combo, nullptr, L"Edit", nullptr) : nullptr;
}

}  // namespace

std::optional<ShownBox> shownBox(wxMessageDialog& box) {
    HWND window = shownDialog(box.GetTitle());
    if (!window) return std::nullopt;
    ShownBox shown;
    bool first = true;
    for (HWND label : childrenOfClass(window, L"Static")) {
        const LONG_PTR style = GetWindowLongPtrW(label, GWL_STYLE);
        const std::wstring text = textOf(label);
        if ((style & SS_TYPEMASK) == SS_ICON || text.empty()) continue;
        if (first) {
            shown.text = utf8(text);
            shown.reads_markup = (style & SS_NOPREFIX) == 0;
            first = false;
        } else {
            shown.secondary_text = shown.secondary_text.value_or("") + utf8(text);
        }
    }
    return shown;
}

void pressOk(wxMessageDialog& box) {
    // The box has one button; with a label of its own it may carry any id.
    const std::vector<HWND> buttons = childrenOfClass(shownDialog(box.GetTitle()), L"Button");
    if (!buttons.empty()) press(buttons.front());
}

std::optional<wxRect> screenExtents(wxMessageDialog& box) {
    return rectOf(shownDialog(box.GetTitle()));
}

bool isOnScreen(const wxWindow& window) {
    return IsWindowVisible(window.GetHWND()) != 0;
}

std::optional<wxRect> screenExtents(const wxWindow& window) {
    return rectOf(window.GetHWND());
}

// What a button tells its parent when clicked, without the mouse's move of
// the focus, like the GTK side's "clicked".
void click(const wxButton& button) {
    HWND window = button.GetHWND();
    SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
}

void requestClose(const wxTopLevelWindow& window) {
    PostMessageW(window.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void closeAsWindowManager(const wxTopLevelWindow& window) {
    PostMessageW(window.GetHWND(), WM_CLOSE, 0, 0);
}

void activateAccessibly(const wxButton& button) {
    // A button's default action in MSAA and UI Automation is this message.
    SendMessageW(button.GetHWND(), BM_CLICK, 0, 0);
}

bool setTextAccessibly(const wxTextCtrl&, const std::string&) {
    // UI Automation's value pattern needs a client of its own; not driven here.
    return false;
}

bool isResizable(const wxTopLevelWindow& window) {
    return (GetWindowLongPtrW(window.GetHWND(), GWL_STYLE) & WS_THICKFRAME) != 0;
}

// A folder typed into the name field and Open go to that folder; then the
// names, quoted, select those files in it.
bool ChooserUser::step(wxFileDialog& chooser) {
    HWND dialog = shownDialog(chooser.GetMessage());
    HWND field = dialog ? fileNameField(dialog) : nullptr;
    if (!field) return true;
    switch (steps_++) {
    case 0:
        SetWindowTextW(field, folder_.c_str());
        press(GetDlgItem(dialog, IDOK));
        return true;
    case 1: {
        std::wstring names;
        for (const std::filesystem::path& name : names_) names += L"\"" + name.wstring() + L"\" ";
        SetWindowTextW(field, names.c_str());
        return true;
    }
    default:
        press(GetDlgItem(dialog, open_ ? IDOK : IDCANCEL));
        return false;
    }
}

bool isLaidOut(const wxWindow&) {
    return true;  // a window's size is the system's at once
}

std::optional<ChooserTexts> chooserTexts(wxFileDialog&) {
    return std::nullopt;
}

void cancel(wxFileDialog& chooser) {
    if (HWND dialog = shownDialog(chooser.GetMessage())) press(GetDlgItem(dialog, IDCANCEL));
}

bool isWine() {
    HMODULE system = GetModuleHandleW(L"ntdll.dll");
    return system && GetProcAddress(system, "wine_get_version");
}

}  // namespace native
