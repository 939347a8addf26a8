/*
 * Copies a rectangle of the X root window pixel by pixel into a wxImage and saves that as PNG,
 * giving up with false when the display or the pixels cannot be had.
 */
#include "screenshot/screen_capture.h"

#include <iostream>
#include <memory>

#include <wx/image.h>

// Last: Xlib defines macros such as None and Status.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Reads the screen from the X server itself, so that whatever is on it shows.
bool saveScreen(const wxRect& area, std::filesystem::path file) {
    file.replace_extension(".png");
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) return false;
    // Declared after the display, so the image is freed before the connection closes.
    // XDestroyImage is a macro, hence the lambda.
    const std::unique_ptr<XImage, int (*)(XImage*)> pixels(
        XGetImage(display.get(), DefaultRootWindow(display.get()), area.x, area.y, area.width, area.height,
                  AllPlanes, ZPixmap),
        [](XImage* image) { return XDestroyImage(image); });
    if (!pixels) return false;
    wxImage picture(area.width, area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            // Red is taken from bits 16 to 23, green from 8 to 15: 0x336699 becomes 0x33, 0x66,
            // 0x99.
            const unsigned long pixel = XGetPixel(pixels.get(), x, y);
            picture.SetRGB(x, y, (pixel & pixels->red_mask) >> 16, (pixel & pixels->green_mask) >> 8,
                           pixel & pixels->blue_mask);
        }
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    const bool saved = picture.SaveFile(wxString(file.string()), wxBITMAP_TYPE_PNG);
    std::cout << (saved ? "wrote " : "could not write ") << file.string() << '\n';
    return saved;
}
