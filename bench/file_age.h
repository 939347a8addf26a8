#pragma once

#include <filesystem>

// Seconds since `file` was last written, to well under a millisecond. The
// standard library's file times have whole seconds only on Windows, too coarse
// for a time of about one second; each system's own clocks have more.
double secondsSinceLastWrite(const std::filesystem::path& file);
