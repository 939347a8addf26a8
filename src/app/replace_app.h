#pragma once

#include <wx/app.h>

// Builds the window, and turns any failure that leaves an event handler into
// one message instead of the end of the program.
class ReplaceApp : public wxApp {
public:
    bool OnInit() override;
    bool OnExceptionInMainLoop() override;
};
