#include "app/end_message_box.h"

#include <windows.h>

#include <string>

#include <wx/msgdlg.h>

namespace {

// The system's dialog that shows `box`: wxMSW keeps no handle of it, so it is
// found among the thread's windows by its owner and its title.
HWND shownDialog(wxMessageDialog& box) {
    struct Search {
        HWND owner;
        std::wstring title;
        HWND found = nullptr;
    } search{box.GetParent() ? static_cast<HWND>(box.GetParent()->GetHandle()) : nullptr,
             box.GetTitle().ToStdWstring()};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(data);
            wchar_t class_name[16] = {};
            GetClassNameW(window, class_name, 16);
            std::wstring title(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
            title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), static_cast<int>(title.size()))));
            if (!IsWindowVisible(window) || std::wstring(class_name) != L"#32770" ||
                GetWindow(window, GW_OWNER) != search.owner || title != search.title) {
                return TRUE;
            }
            search.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

void endMessageBox(wxMessageDialog& box) {
    // Both the message box and the task dialog take IDOK as their OK button.
    if (HWND window = shownDialog(box)) PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}
