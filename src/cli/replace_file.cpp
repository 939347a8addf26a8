// One file's turn of a run, without a window: for benchmarks and scripted checks.
#include <clocale>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/report_output.h"
#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/utf8_validation.h"

namespace {

// The run gets its texts from the window as valid Unicode; bytes that are
// not UTF-8 could match half a character and write broken text.
bool isValidUtf8(std::string_view text) { return !firstInvalidUtf8(text); }

int usage(const char* message) {
    std::cerr << "usage: replace-file FILE SEARCH REPLACEMENT\n" << message << '\n';
    return 2;
}

// A report that did not reach its reader is a failed run, whatever the file got.
int writeReport(const std::optional<std::string>& coding, const LineReplacement& result) {
    try {
        const std::string_view end = reportLineEnd();
        ReportOutput report;
        report << "encoding: " << coding.value_or("-") << end << "count: " << result.count << end << "lines: ";
        for (std::size_t i = 0; i < result.line_number.size(); ++i) {
            if (i > 0) report << ' ';
            report << result.line_number[i];
        }
        report << end;
        report.flush();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "replace-file: " << error.what() << '\n';
        return 1;
    }
}

int run(const std::vector<std::string>& arguments) {
    if (arguments.size() != 4) return usage("three arguments are needed; an empty replacement deletes the search text");
    const std::filesystem::path fn = std::u8string(arguments[1].begin(), arguments[1].end());
    const std::string_view search = arguments[2];
    const std::string_view replacement = arguments[3];
    if (search.empty()) return usage("the search text is empty");
    if (!isValidUtf8(search) || !isValidUtf8(replacement)) return usage("the texts must be UTF-8");

    try {
        const FileTurn turn = replaceInFile(fn, search, replacement);
        const LineReplacement& result = turn.found;

        return writeReport(turn.coding, result);
    } catch (const FileError& error) {
        std::cerr << error.what() << '\n';
        return 1;
    } catch (const std::exception& error) {
        // Out of memory among others: a failure at this file, as in the window.
        std::cerr << utf8Name(fn) << ": failed: " << error.what() << '\n';
        return 1;
    } catch (...) {
        std::cerr << utf8Name(fn) << ": failed\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    try {
        const CommandLine command_line(argc, argv);
        return run(command_line.arguments());
    } catch (const std::exception& error) {
        std::cerr << "replace-file: " << error.what() << '\n';
        return 1;
    }
}
