#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

// Under Wine, some cases can only be set up from the Linux side: names that
// differ in letter case only, a folder whose files cannot be removed.

// Wine's name for `path` on the Linux side; empty elsewhere.
inline std::string linuxName(const std::filesystem::path& path) {
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* const name = convert(path.c_str());
    if (!name) return {};
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Starts a Linux program from under Wine and waits until `done` holds (Wine
// hands back no handle that waits for it), at most two seconds; whether it
// came to hold.
inline bool runOnLinuxSide(std::wstring command, const std::function<bool()>& done) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (done()) return true;
        Sleep(20);
    }
    return done();
}
