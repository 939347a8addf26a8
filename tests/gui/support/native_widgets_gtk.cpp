#include "support/native_widgets.h"

#include <dlfcn.h>

#include <stdexcept>

#include <wx/window.h>

namespace native {
namespace {

template <typename Function>
Function* lookUp(const char* name) {
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (!symbol) throw std::runtime_error(std::string("GTK function not loaded: ") + name);
    return reinterpret_cast<Function*>(symbol);
}

using GetProperties = void(void*, const char*, ...);
using EmitSignal = void(void*, const char*, ...);
using Free = void(void*);
using SelectFilename = int(void*, const char*);
using GetWindow = void*(void*);
struct GdkRectangle {
    int x, y, width, height;
};
using GetFrameExtents = void(void*, GdkRectangle*);

}  // namespace

void* widgetOf(const wxWindow& window) {
    return window.GetHandle();
}

std::optional<std::string> stringProperty(void* object, const char* name) {
    char* value = nullptr;
    lookUp<GetProperties>("g_object_get")(object, name, &value, nullptr);
    if (!value) return std::nullopt;
    std::string text(value);
    lookUp<Free>("g_free")(value);
    return text;
}

bool boolProperty(void* object, const char* name) {
    int value = 0;  // gboolean
    lookUp<GetProperties>("g_object_get")(object, name, &value, nullptr);
    return value != 0;
}

void respond(void* dialog, int response) {
    lookUp<EmitSignal>("g_signal_emit_by_name")(dialog, "response", response);
}

void click(void* button) {
    lookUp<EmitSignal>("g_signal_emit_by_name")(button, "clicked");
}

std::optional<wxRect> screenExtents(void* widget) {
    void* window = lookUp<GetWindow>("gtk_widget_get_window")(widget);
    if (!window) return std::nullopt;
    GdkRectangle extents{};
    lookUp<GetFrameExtents>("gdk_window_get_frame_extents")(window, &extents);
    return wxRect(extents.x, extents.y, extents.width, extents.height);
}

bool selectFile(void* chooser, const std::string& path) {
    return lookUp<SelectFilename>("gtk_file_chooser_select_filename")(chooser, path.c_str()) != 0;
}

bool setFolder(void* chooser, const std::string& folder) {
    return lookUp<SelectFilename>("gtk_file_chooser_set_current_folder")(chooser, folder.c_str()) != 0;
}

}  // namespace native
