#include "screenshot/screen_capture.h"

#include <iostream>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include <wx/string.h>

// The screen's device context shows every window, other programs' and the
// system's dialogs included. The toolkit's Windows build has no PNG: BMP.
bool saveScreen(const wxRect& area, std::filesystem::path file) {
    file.replace_extension(".bmp");
    wxBitmap picture(area.width, area.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC copy(picture);
        if (!copy.Blit(0, 0, area.width, area.height, &screen, area.x, area.y)) return false;
    }
    const bool saved = picture.SaveFile(wxString(file.wstring()), wxBITMAP_TYPE_BMP);
    std::cout << (saved ? "wrote " : "could not write ") << wxString(file.wstring()).utf8_string() << '\n';
    return saved;
}
