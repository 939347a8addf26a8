/*
 * Inspects and drives live GTK widgets by passing the toolkit's window handles to functions found
 * at run time through lookUp. Button clicks and dialog answers are emitted as signals, while
 * closeAsWindowManager sends a real X event. ChooserUser::step works across several calls, and the
 * event loop has to turn between them for a selection or key press to take effect.
 */
#include "support/native_widgets.h"

#include <dlfcn.h>

#include <stdexcept>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

// After wx, whose headers its macros (Bool, Status) would meet.
#include <X11/Xlib.h>

// GTK is loaded already (the toolkit links it); its development headers are
// not needed: the few functions are looked up by name.
namespace native {
namespace {

// Searches the libraries already loaded into the process and throws if the name is absent. The
// cast is unchecked: `Function` must match the C signature exactly, or the call is undefined
// behaviour.
template <typename Function>
Function* lookUp(const char* name) {
    void* symbol = dlsym(RTLD_DEFAULT, name);
    if (!symbol) throw std::runtime_error(std::string("GTK function not loaded: ") + name);
    return reinterpret_cast<Function*>(symbol);
}

using GetProperties = void(void*, const char*, ...);
using EmitSignal = void(void*, const char*, ...);
using Free = void(void*);
using SetFilename = int(void*, const char*);
using GetWindow = void*(void*);
struct GdkRectangle {
    int x, y, width, height;
};
using GetFrameExtents = void(void*, GdkRectangle*);
using IsMapped = int(void*);

// GtkResponseType values.
constexpr int response_accept = -3;
constexpr int response_ok = -5;
constexpr int response_cancel = -6;

// g_object_get hands out a newly allocated copy of a string property, so it is copied into `text`
// and released with g_free. A null property gives nullopt, which differs from an empty string.
std::optional<std::string> stringProperty(void* object, const char* name) {
    char* value = nullptr;
    lookUp<GetProperties>("g_object_get")(object, name, &value, nullptr);
    if (!value) return std::nullopt;
    std::string text(value);
    lookUp<Free>("g_free")(value);
    return text;
}

bool boolProperty(void* object, const char* name) {
    // g_object_get writes a whole int through the pointer, so a C++ bool here would be overrun.
    int value = 0;  // gboolean
    lookUp<GetProperties>("g_object_get")(object, name, &value, nullptr);
    return value != 0;
}

// Emits a GtkDialog's "response", as its buttons do.
void respond(void* dialog, int response) {
    lookUp<EmitSignal>("g_signal_emit_by_name")(dialog, "response", response);
}

// Accepts null, so callers can pass the result of shownWidget straight in. A widget without a GDK
// window, one not yet realized, also gives nullopt.
std::optional<wxRect> frameExtents(void* widget) {
    if (!widget) return std::nullopt;
    void* window = lookUp<GetWindow>("gtk_widget_get_window")(widget);
    if (!window) return std::nullopt;
    GdkRectangle extents{};
    lookUp<GetFrameExtents>("gdk_window_get_frame_extents")(window, &extents);
    return wxRect(extents.x, extents.y, extents.width, extents.height);
}

// Gives the GTK widget only while its "visible" property is set, otherwise null; callers take null
// as "not shown yet".
void* shownWidget(const wxWindow& window) {
    void* widget = window.GetHandle();
    return widget && boolProperty(widget, "visible") ? widget : nullptr;
}

}  // namespace

std::optional<ShownBox> shownBox(wxMessageDialog& box) {
    void* widget = shownWidget(box);
    if (!widget) return std::nullopt;
    return ShownBox{stringProperty(widget, "text").value_or(""), stringProperty(widget, "secondary-text"),
                    boolProperty(widget, "use-markup")};
}

void pressOk(wxMessageDialog& box) {
    respond(box.GetHandle(), response_ok);
}

std::optional<wxRect> screenExtents(wxMessageDialog& box) {
    return frameExtents(shownWidget(box));
}

// Mapped is stricter than the "visible" property that shownWidget reads: a widget can be marked
// visible before it is mapped.
bool isOnScreen(const wxWindow& window) {
    void* widget = window.GetHandle();
    return widget && lookUp<IsMapped>("gtk_widget_get_mapped")(widget) != 0;
}

std::optional<wxRect> screenExtents(const wxWindow& window) {
    return frameExtents(window.GetHandle());
}

void click(const wxButton& button) {
    lookUp<EmitSignal>("g_signal_emit_by_name")(button.GetHandle(), "clicked");
}

void requestClose(const wxTopLevelWindow& window) {
    // The same delete event as the window manager's close.
    lookUp<void(void*)>("gtk_window_close")(window.GetHandle());
}

// Needs GDK's X11 backend and a realized window, since it takes the X display and window id from
// them. The message travels through the X server, so the window is still open when this returns.
void closeAsWindowManager(const wxTopLevelWindow& window) {
    void* gdk_window = lookUp<GetWindow>("gtk_widget_get_window")(window.GetHandle());
    void* gdk_display = lookUp<void*(void*)>("gdk_window_get_display")(gdk_window);
    auto* display = static_cast<Display*>(lookUp<void*(void*)>("gdk_x11_display_get_xdisplay")(gdk_display));
    const auto atom = [&](const char* name) {
        // The final 0 is only_if_exists: an atom not yet known to the server is created rather
        // than returned as None.
        return lookUp<Atom(Display*, const char*, int)>("XInternAtom")(display, name, 0);
    };
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = lookUp<Window(void*)>("gdk_x11_window_get_xid")(gdk_window);
    event.xclient.message_type = atom("WM_PROTOCOLS");
    // With format 32, Xlib takes the data as an array of longs, hence the cast of the atom below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, which is this process.
    lookUp<int(Display*, Window, int, long, XEvent*)>("XSendEvent")(display, event.xclient.window, 0, NoEventMask,
                                                                     &event);
    // Xlib buffers requests; without the flush the event could wait until something else is sent.
    lookUp<int(Display*)>("XFlush")(display);
}

// What the accessibility bus calls: the widget's ATK object's own interfaces.
void* accessibleOf(const wxWindow& window) {
    return lookUp<void*(void*)>("gtk_widget_get_accessible")(window.GetHandle());
}

void activateAccessibly(const wxButton& button) {
    // Action 0 is the first in the accessible object's list.
    lookUp<int(void*, int)>("atk_action_do_action")(accessibleOf(button), 0);
}

bool setTextAccessibly(const wxTextCtrl& field, const std::string& utf8) {
    lookUp<void(void*, const char*)>("atk_editable_text_set_text_contents")(accessibleOf(field), utf8.c_str());
    return true;
}

// Compares the width alone; before GTK's first allocation it does not yet match the toolkit's
// size.
bool isLaidOut(const wxWindow& window) {
    void* widget = window.GetHandle();
    return widget && lookUp<int(void*)>("gtk_widget_get_allocated_width")(widget) == window.GetSize().x;
}

bool isResizable(const wxTopLevelWindow& window) {
    return boolProperty(window.GetHandle(), "resizable");
}

// Works from the chooser's live selection rather than from a step count. With three names, one
// call selects the first file, a later one sends Ctrl+A, and the call that finds three paths
// answers the dialog; with one name no Ctrl+A is needed once the selection shows. `names_` must
// not be empty, because its front is read.
bool ChooserUser::step(wxFileDialog& chooser) {
    void* widget = shownWidget(chooser);
    if (!widget) return true;
    wxArrayString paths;
    chooser.GetPaths(paths);  // wxGTK reads the live selection
    // Only the number of paths is compared, not the names. Cancel also waits for the full
    // selection, so the dialog is left with files selected.
    if (!paths.empty() && paths.size() == names_.size()) {
        respond(widget, open_ ? response_accept : response_cancel);
        return false;
    }
    // Each programmatic selection replaces the last one: select the first
    // file, which opens its folder, then all of the folder's files with the
    // keyboard (so `names` must be all of them).
    if (paths.empty()) {
        lookUp<SetFilename>("gtk_file_chooser_select_filename")(widget, (folder_ / names_.front()).c_str());
    } else {
        // The simulated key goes to whatever has the keyboard focus, so the chooser must have it.
        wxUIActionSimulator().Char('a', wxMOD_CONTROL);
    }
    ++steps_;
    return true;
}

std::optional<ChooserTexts> chooserTexts(wxFileDialog& chooser) {
    void* widget = shownWidget(chooser);
    if (!widget) return std::nullopt;
    std::vector<std::string> buttons;
    // The order matters: buttons[0] becomes `cancel` and buttons[1] becomes `open` in the result.
    for (const int response : {response_cancel, response_accept}) {
        void* button = lookUp<void*(void*, int)>("gtk_dialog_get_widget_for_response")(widget, response);
        if (!button) return std::nullopt;
        // The name a screen reader reads: the label as shown, without its mnemonic mark.
        void* accessible = lookUp<void*(void*)>("gtk_widget_get_accessible")(button);
        const char* name = lookUp<const char*(void*)>("atk_object_get_name")(accessible);
        buttons.push_back(name ? name : "");
    }
    void* filter = lookUp<void*(void*)>("gtk_file_chooser_get_filter")(widget);
    // The name belongs to the filter and is not freed here; a chooser without a filter gives an
    // empty string.
    const char* filter_name = filter ? lookUp<const char*(void*)>("gtk_file_filter_get_name")(filter) : nullptr;
    return ChooserTexts{buttons[0], buttons[1], filter_name ? filter_name : ""};
}

void cancel(wxFileDialog& chooser) {
    respond(chooser.GetHandle(), response_cancel);
}

bool isWine() {
    return false;
}

}  // namespace native
