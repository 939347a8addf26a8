#pragma once

#include <string>
#include <vector>

// The program's arguments as UTF-8, whatever the system's own encoding; on
// Windows the console also shows the UTF-8 that the program prints.
std::vector<std::string> utf8Arguments(int argc, char** argv);
