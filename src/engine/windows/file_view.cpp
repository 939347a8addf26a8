#include "engine/file_view.h"

#include <windows.h>

#include <cstdint>

#include "engine/input_file.h"

std::optional<FileView> FileView::of(const InputFile& file) {
    if (file.size() == 0 || file.size() > SIZE_MAX) return std::nullopt;
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(file.size());
    // Fails for a file that has shrunk since it was opened, and on file
    // systems that map nothing.
    const HANDLE section = CreateFileMappingW(file.native().get(), nullptr, PAGE_READONLY,
                                              static_cast<DWORD>(size.HighPart), size.LowPart, nullptr);
    if (!section) return std::nullopt;
    // The view keeps the section; its handle is not needed further.
    const NativeFile section_handle(section);
    const void* const view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(file.size()));
    if (!view) return std::nullopt;
    return FileView(static_cast<const char*>(view), static_cast<std::size_t>(file.size()));
}

void FileView::release() noexcept {
    if (data_) UnmapViewOfFile(data_);
}
