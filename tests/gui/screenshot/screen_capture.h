#pragma once

#include <filesystem>

#include <wx/gdicmn.h>

// Saves what the screen shows in `area`, native dialogs and the window
// manager's frames included, as an image file named `file` but with the
// extension of the format written: .png, or .bmp where the toolkit was built
// without PNG (Windows). Says which file it wrote.
bool saveScreen(const wxRect& area, std::filesystem::path file);
