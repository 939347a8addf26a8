#pragma once

#include <utility>

// Owns one open file of the system's and closes it once.
class NativeFile {
public:
#ifdef _WIN32
    // A HANDLE, kept as the void* it is, so that no header needs <windows.h>.
    using Handle = void*;
    static Handle invalid() noexcept { return reinterpret_cast<Handle>(static_cast<long long>(-1)); }
#else
    // A file descriptor.
    using Handle = int;
    static constexpr Handle invalid() noexcept { return -1; }
#endif

    NativeFile() = default;
    explicit NativeFile(Handle handle) noexcept : handle_(handle) {}
    ~NativeFile() { close(); }

    NativeFile(NativeFile&& other) noexcept : handle_(std::exchange(other.handle_, invalid())) {}
    NativeFile& operator=(NativeFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, invalid());
        }
        return *this;
    }
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != invalid(); }

    // Closes now, for callers that must see a late write error: 0, or the
    // system's error code (errno; GetLastError's on Windows).
    int close() noexcept;

private:
    Handle handle_ = invalid();
};
