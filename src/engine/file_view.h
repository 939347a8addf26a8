#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

class InputFile;

// A read-only view of a whole file, for one look at all of its bytes. Its
// pages come in as they are first read, 64 KiB at a time, where a buffer to
// read the file into takes a fault for each fresh 4 KiB page: the larger part
// of the time on a virtual machine. Made only where the system keeps the file
// from being cut short while the view is open (Windows): elsewhere a file
// truncated under a view would end the program at its first missing page.
class FileView {
public:
    // The view of `file` as large as it was when opened; none for an empty
    // file, where the system has no such view, or where it cannot make one
    // (the file is read instead).
    static std::optional<FileView> of(const InputFile& file);

    FileView(FileView&& other) noexcept;
    FileView& operator=(FileView&& other) noexcept;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    ~FileView();

    std::string_view bytes() const noexcept { return {data_, size_}; }

private:
    FileView(const char* data, std::size_t size) noexcept : data_(data), size_(size) {}
    void release() noexcept;

    const char* data_ = nullptr;
    std::size_t size_ = 0;
};
