#pragma once

#include <vector>

#include <wx/dnd.h>
#include <wx/string.h>
#include <wx/window.h>

// A drop on `control` as the toolkit delivers one: the drag enters the
// nearest window with a drop target (the control's own, or a parent's), the
// data comes in the source's own format, and the target takes it. In-process:
// moving the mouse from another program's window is the system's part.
// Each gives what the target answered the source; wxDragNone if it refused.

// Files as a file manager's drag carries them.
wxDragResult dropFiles(wxWindow& control, const std::vector<wxString>& paths, wxPoint at = wxPoint(4, 4));

// A text as an editor's drag carries it; `at` in the control's coordinates.
wxDragResult dropText(wxWindow& control, const wxString& text, wxPoint at);
