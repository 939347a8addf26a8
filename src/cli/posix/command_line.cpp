#include "cli/command_line.h"

// The arguments' bytes as they came: names of files are bytes here.
std::vector<std::string> utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }
