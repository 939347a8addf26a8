#include "cli/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <iostream>
#include <memory>

#include "engine/windows/wide_text.h"

namespace {

struct LocalFreeing {
    void operator()(wchar_t** block) const noexcept { LocalFree(block); }
};

}  // namespace

// argv holds the ANSI code page's forms, which lose what that page lacks: the
// wide command line holds them all.
CommandLine::CommandLine(int, char**) {
    int count = 0;
    const std::unique_ptr<wchar_t*[], LocalFreeing> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (wide) {
        for (int i = 0; i < count; ++i) arguments_.push_back(toUtf8(wide[i]));
    }
    // 0 without a console.
    console_output_code_page_ = GetConsoleOutputCP();
    if (console_output_code_page_ != 0) SetConsoleOutputCP(CP_UTF8);
}

// The console is the user's: its code page outlives this program.
CommandLine::~CommandLine() {
    if (console_output_code_page_ == 0) return;
    std::cout.flush();
    SetConsoleOutputCP(console_output_code_page_);
}
