// Waits until the program's window shows, prints the text of its file list
// (UTF-8) as the program was started with it, then closes the window as a
// user does. Exits 0 once the window has come and gone, 1 when it never
// showed or stayed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

HWND shownWindow(const wchar_t* title) {
    HWND window = FindWindowW(nullptr, title);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// The window's single-line fields from the top down: the search text, the
// replacement and the file list.
std::vector<HWND> singleLineFields(HWND window) {
    std::vector<HWND> fields;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t kind[16] = L"";
            GetClassNameW(child, kind, 16);
            if (lstrcmpiW(kind, L"Edit") == 0 && !(GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE)) {
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&fields));
    std::sort(fields.begin(), fields.end(), [](HWND a, HWND b) {
        RECT first{};
        RECT second{};
        GetWindowRect(a, &first);
        GetWindowRect(b, &second);
        return first.top < second.top;
    });
    return fields;
}

void printText(HWND field) {
    // Another process's field answers WM_GETTEXT; GetWindowText would read its caption.
    const LRESULT length = SendMessageW(field, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(field, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
}

}  // namespace

int main() {
    const wchar_t* const title = L"取代檔案中的內容";
    HWND window = nullptr;
    for (int tries = 0; tries < 600 && !window; ++tries) {
        window = shownWindow(title);
        if (!window) Sleep(100);
    }
    if (!window) {
        std::fputs("close_program_window: the program's window did not show within 60 s\n", stderr);
        return 1;
    }
    const std::vector<HWND> fields = singleLineFields(window);
    if (fields.size() == 3) printText(fields[2]);
    PostMessageW(window, WM_CLOSE, 0, 0);
    for (int tries = 0; tries < 300 && IsWindow(window); ++tries) Sleep(100);
    if (IsWindow(window)) {
        std::fputs("close_program_window: the program's window stayed after being closed\n", stderr);
        return 1;
    }
    return 0;
}
