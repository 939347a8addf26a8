#pragma once

#include <wx/app.h>

// Builds the window, and turns any failure that leaves an event handler into
// one message instead of the end of the program. A stop signal ends the
// program after the window has gone, as the signal would have ended it.
class ReplaceApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    bool OnExceptionInMainLoop() override;

private:
    void onEndSession(wxCloseEvent& event);
};
