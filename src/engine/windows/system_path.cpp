#include "engine/windows/system_path.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr std::wstring_view long_prefix = LR"(\\?\)";
constexpr std::wstring_view device_prefix = LR"(\\.\)";
constexpr std::wstring_view long_unc_prefix = LR"(\\?\UNC\)";

// The backslash is required because `C:x` is relative to the current folder of drive C.
bool isDriveRoot(std::wstring_view name) { return name.size() >= 3 && name[1] == L':' && name[2] == L'\\'; }

// The path of an open file from the root of its volume, put on the drive that
// `opened_as` (\\?\X:\...) starts with when the file lies on that drive's
// volume. Wine's GetFinalPathNameByHandleW gives no name beyond MAX_PATH.
std::filesystem::path nameOnDriveOf(HANDLE file, const std::wstring& opened_as) {
    if (!opened_as.starts_with(long_prefix) || !isDriveRoot(std::wstring_view(opened_as).substr(long_prefix.size()))) {
        return {};
    }
    const std::wstring root = opened_as.substr(0, long_prefix.size() + 3);
    DWORD root_serial = 0;
    DWORD file_serial = 0;
    // A link or junction can lead from this drive to another volume; the serial numbers then
    // differ, and putting the drive's letter before the path would name the wrong file.
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &root_serial, nullptr, nullptr, nullptr, 0) ||
        !GetVolumeInformationByHandleW(file, nullptr, 0, &file_serial, nullptr, nullptr, nullptr, 0) ||
        root_serial != file_serial) {
        return {};
    }
    std::vector<char> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    auto* const information = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
    if (!GetFileInformationByHandleEx(file, FileNameInfo, information, static_cast<DWORD>(buffer.size()))) return {};
    // FileNameLength counts bytes, not characters.
    std::wstring name(information->FileName, information->FileNameLength / sizeof(wchar_t));
    if (!name.starts_with(L'\\')) return {};
    // Both parts have a backslash where they meet, so the root drops its own: `\\?\C:\` and
    // `\dir\a.txt` give `\\?\C:\dir\a.txt`.
    return root.substr(0, root.size() - 1) + name;
}

}  // namespace

std::filesystem::path wholeName(const std::filesystem::path& name) {
    const std::wstring& given = name.native();
    if (given.starts_with(long_prefix)) return name;
    std::wstring whole(given.size() + MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
    // On success the length leaves out the terminating NUL, but for a buffer too small it includes
    // it, so a length equal to the size also means a second call.
    if (length >= whole.size()) {
        whole.resize(length);
        length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
    }
    // The call that follows says what is wrong with such a name.
    if (length == 0 || length >= whole.size()) return name;
    whole.resize(length);
    // Tested before the plain `\\` below, which matches device names too and would turn `\\.\X`
    // into `\\?\UNC\.\X`.
    if (whole.starts_with(device_prefix)) return std::wstring(long_prefix) + whole.substr(device_prefix.size());
    if (whole.starts_with(LR"(\\)")) return std::wstring(long_unc_prefix) + whole.substr(2);
    if (isDriveRoot(whole)) return std::wstring(long_prefix) + whole;
    return whole;
}

std::filesystem::path finalName(void* file, const std::filesystem::path& opened_as, unsigned long& error) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) break;
        // Too small: the length asked for counts the terminating NUL.
        if (length >= name.size()) {
            name.resize(length);
            continue;
        }
        name.resize(length);
        return name;
    }
    // Saved before the fallback's own system calls can replace it. It is set even when the
    // fallback succeeds, so only an empty path tells of failure.
    error = GetLastError();
    return nameOnDriveOf(file, opened_as.native());
}

std::filesystem::path shownName(const std::filesystem::path& name) {
    const std::wstring& whole = name.native();
    if (whole.starts_with(long_unc_prefix)) return LR"(\\)" + whole.substr(long_unc_prefix.size());
    if (whole.starts_with(long_prefix) && isDriveRoot(std::wstring_view(whole).substr(long_prefix.size()))) {
        return whole.substr(long_prefix.size());
    }
    return name;
}
