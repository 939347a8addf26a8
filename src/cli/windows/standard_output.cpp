/*
 * Hands the bytes to the standard output handle until all are written, and turns a failure into an
 * exception with the system's description.
 */
#include <windows.h>

#include <stdexcept>

#include "cli/report_output.h"
#include "engine/windows/system_error.h"

// Bytes as they are: the console shows them as UTF-8 while CommandLine lives.
void writeToStandardOutput(std::string_view bytes) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (output == nullptr || output == INVALID_HANDLE_VALUE ||
            !WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            // A null handle means the process has no standard output; GetStdHandle sets no error
            // for that, so one is supplied.
            const DWORD error = output == nullptr ? ERROR_INVALID_HANDLE : GetLastError();
            throw std::runtime_error("standard output: cannot write the report: " + describeSystemError(error));
        }
        bytes.remove_prefix(written);
    }
}

std::string_view reportLineEnd() noexcept { return "\r\n"; }
