#pragma once

#include <optional>
#include <string>

#include <wx/gdicmn.h>

class wxWindow;

// A few calls into GTK for what the toolkit does not expose: the text a native
// message box really shows, and driving a native file chooser. GTK is loaded
// already (the toolkit links it); its development headers are not needed.
namespace native {

// GtkResponseType values.
inline constexpr int response_accept = -3;
inline constexpr int response_ok = -5;
inline constexpr int response_cancel = -6;

// The GTK widget of a toolkit window, or null while it has none.
void* widgetOf(const wxWindow& window);

std::optional<std::string> stringProperty(void* object, const char* name);
bool boolProperty(void* object, const char* name);

// Emits a GtkDialog's "response", as its buttons do.
void respond(void* dialog, int response);
// Emits a GtkButton's "clicked", as a click does.
void click(void* button);

// Where a widget's window is on the screen, with the window manager's frame.
std::optional<wxRect> screenExtents(void* widget);

// GtkFileChooser: selects a file, changing to its folder first when needed.
bool selectFile(void* chooser, const std::string& path);
bool setFolder(void* chooser, const std::string& folder);

}  // namespace native
