#include "cli/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "wide_text.h"

// argv holds the ANSI code page's forms, which lose what that page lacks: the
// wide command line holds them all.
std::vector<std::string> utf8Arguments(int, char**) {
    SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (!wide) return arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(toUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
}
