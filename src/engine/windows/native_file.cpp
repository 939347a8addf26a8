/*
 * Empties the owner before closing, so a repeated close does nothing.
 */
#include "engine/native_file.h"

#include <windows.h>

int NativeFile::close() noexcept {
    if (!*this) return 0;
    return CloseHandle(std::exchange(handle_, invalid())) ? 0 : static_cast<int>(GetLastError());
}
