#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The tool's standard output, gathered into large pieces that each go out in
// one write, whatever the output is: a file, a pipe, a console or NUL. A C++
// stream tied to an unbuffered C stream, as on Windows, makes one system call
// per character, and a report of millions of line numbers then takes minutes.
class ReportOutput {
public:
    static constexpr std::size_t piece_size = 64 * 1024;

    ReportOutput() { gathered_.reserve(piece_size); }

    ReportOutput& operator<<(std::string_view text);
    ReportOutput& operator<<(char c) { return *this << std::string_view(&c, 1); }
    ReportOutput& operator<<(std::uint64_t number);

    // Writes out what is gathered. Throws std::runtime_error with the
    // system's cause when the output refuses it.
    void flush();

private:
    std::string gathered_;
};

// All of `bytes` to standard output, the platform's own way; throws
// std::runtime_error on failure.
void writeToStandardOutput(std::string_view bytes);

// The end of a line of the report: CR LF on Windows, as its C library's text
// mode wrote it.
std::string_view reportLineEnd() noexcept;
