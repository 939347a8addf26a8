#pragma once

#include <exception>

#include <wx/string.h>

// The caption of every box that reports a failure.
inline constexpr wchar_t failure_caption[] = L"錯誤訊息對話";

// What the user reads when a run stops at a file: which file, what went wrong,
// and that this file and the ones after it were left alone.
wxString failureMessage(std::exception_ptr failure);

// Whether the failure a run stopped with tells of something the stop left: a
// file of the program's that could not be removed, or the former content not
// put back. The stop then comes as a FileError instead of RunStopped.
bool stopLeftSomething(std::exception_ptr failure);

// What the user reads when they stopped a run: at which file, and that this
// file and the ones after it were left alone, or what the stop left there.
wxString stopMessage(const wxString& file_name, std::exception_ptr failure = nullptr);
