/*
 * Gathers small texts in one buffer and sends them on in full pieces; the remainder waits for
 * flush(), which the caller must call last.
 */
#include "cli/report_output.h"

#include <charconv>

ReportOutput& ReportOutput::operator<<(std::string_view text) {
    if (gathered_.size() + text.size() < piece_size) {
        gathered_ += text;
        return *this;
    }
    // With 65000 bytes gathered, a text of 1000 gives 536 to fill the piece, and its other 464
    // begin the next.
    const std::size_t to_fill = piece_size - gathered_.size();
    gathered_ += text.substr(0, to_fill);
    text.remove_prefix(to_fill);
    flush();
    // A long text goes out straight, without another copy.
    while (text.size() >= piece_size) {
        writeToStandardOutput(text.substr(0, piece_size));
        text.remove_prefix(piece_size);
    }
    gathered_ = text;
    return *this;
}

ReportOutput& ReportOutput::operator<<(std::uint64_t number) {
    // The largest 64-bit number has 20 digits, so the conversion always fits.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
}

void ReportOutput::flush() {
    if (gathered_.empty()) return;
    writeToStandardOutput(gathered_);
    gathered_.clear();
}
