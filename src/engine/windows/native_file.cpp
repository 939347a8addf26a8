#include "native_file.h"

#include <windows.h>

unsigned long NativeFile::close() noexcept {
    if (!*this) return 0;
    return CloseHandle(std::exchange(handle_, invalid())) ? 0 : GetLastError();
}
