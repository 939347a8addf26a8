/*
 * Writes straight to the descriptor until all bytes are taken, starting again after an
 * interrupting signal.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cli/report_output.h"

void writeToStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("standard output: cannot write the report: ") + std::strerror(errno));
        }
        // A write may take only part: 100 bytes of 250 leave 150 for the next turn.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string_view reportLineEnd() noexcept { return "\n"; }
