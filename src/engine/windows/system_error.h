#pragma once

#include <filesystem>
#include <string>

#include "engine/file_error.h"

// The text for a Windows error code: for the common ones the same words as
// the C library gives on other systems, so messages read alike everywhere.
std::string describeSystemError(unsigned long error);

// A failed step of a write: the file the user named, the step, and the cause;
// held_by_another_program where another program's handle or mapping refused it.
FileError writeFailure(const std::filesystem::path& reported, const std::string& step, unsigned long error);
