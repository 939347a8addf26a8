// Waits until the program's window shows, then closes it as a user does.
// Exits 0 once the window has come and gone, 1 when it never showed or stayed.
#include <windows.h>

#include <cstdio>

namespace {

HWND shownWindow(const wchar_t* title) {
    HWND window = FindWindowW(nullptr, title);
    return window && IsWindowVisible(window) ? window : nullptr;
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
    PostMessageW(window, WM_CLOSE, 0, 0);
    for (int tries = 0; tries < 300 && IsWindow(window); ++tries) Sleep(100);
    if (IsWindow(window)) {
        std::fputs("close_program_window: the program's window stayed after being closed\n", stderr);
        return 1;
    }
    return 0;
}
