#pragma once

#include <string>
#include <vector>

// The program's arguments as UTF-8, whatever the system's own encoding. On
// Windows the console shows the UTF-8 that the program prints while this
// lives, and gets its former output code page back afterwards.
class CommandLine {
public:
    CommandLine(int argc, char** argv);
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    const std::vector<std::string>& arguments() const noexcept { return arguments_; }

private:
    std::vector<std::string> arguments_;
    unsigned console_output_code_page_ = 0;  // to restore; 0 when there is none
};
