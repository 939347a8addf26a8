#include "cli/command_line.h"

// The arguments' bytes as they came: names of files are bytes here.
CommandLine::CommandLine(int argc, char** argv) : arguments_(argv, argv + argc) {}

CommandLine::~CommandLine() = default;
