#pragma once

#include <functional>

#include <wx/string.h>

#include "replace_frame.h"
#include "support/frame_access.h"

// For a test's child process that runs the program itself, to its end.

// The application object's own window, its file list set to `files`, the
// progress window shown at once and the loop turned at every piece. A
// program that cannot start ends the child with exit status 2.
ReplaceFrame& startOwnWindow(const wxString& files);

// Presses Send once the loop runs, then runs the loop, which the child is
// meant to end inside (a signal, the display's or the session's end); when
// it returns, the test has failed. A run that ends first, unless
// `end_under_way` says otherwise, ends the child with exit status 3 and
// `run_ended` on stderr.
void pressSendAndRun(ReplaceFrame& frame, const char* run_ended,
                     const std::function<bool()>& end_under_way = [] { return false; });
