#pragma once

#include <utility>

// Owns one Windows file handle and closes it once. The handle is kept as the
// void* that HANDLE is, so that this header needs no <windows.h>.
class NativeFile {
public:
    NativeFile() = default;
    explicit NativeFile(void* handle) noexcept : handle_(handle) {}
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

    void* get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != invalid(); }

    // Closes now; 0, or the system's error code.
    unsigned long close() noexcept;

private:
    // INVALID_HANDLE_VALUE
    static void* invalid() noexcept { return reinterpret_cast<void*>(static_cast<long long>(-1)); }

    void* handle_ = invalid();
};
