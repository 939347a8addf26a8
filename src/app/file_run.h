#pragma once

#include <vector>

#include <wx/string.h>

#include "app/run_window.h"

// One Send's run over the file list: each file's turn in order, under a
// progress window, and its report in a box that is answered before the next
// file starts.
class FileRun {
public:
    explicit FileRun(RunWindow& window) : window_(window) {}

    // A failure leaves at the file it concerns: the files before it are done
    // and reported, the ones after it are never opened. A stop (RunStopped)
    // comes from the engine, within a file's turn.
    void execute(const wxString& source_code, const wxString& inst_code, const std::vector<wxString>& entries);

private:
    RunWindow& window_;
};
