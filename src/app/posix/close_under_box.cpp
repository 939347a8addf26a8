#include "app/close_under_box.h"

#include <gtk/gtk.h>

#include <wx/toplevel.h>

// GTK drops the delete event of a window outside the grab of a modal box
// before any handler of the window's sees it. While the box is up, GDK's
// events reach this handler first; it takes the window's delete event and
// hands every other to GTK, as GTK's own handler does. wx sets the handler
// back to GTK's after a yield of its own, as this does at the end.
namespace {

void passClose(GdkEvent* event, gpointer data) {
    auto* window = static_cast<wxTopLevelWindow*>(data);
    GtkWidget* widget = window->GetHandle();
    if (event->type == GDK_DELETE && widget && event->any.window == gtk_widget_get_window(widget)) {
        window->Close();
        return;
    }
    gtk_main_do_event(event);
}

// GTK's own handling, in the handler's shape.
void gtkHandles(GdkEvent* event, gpointer) {
    gtk_main_do_event(event);
}

}  // namespace

CloseUnderBox::CloseUnderBox(wxTopLevelWindow& window) : window_(window) {
    gdk_event_handler_set(passClose, &window_, nullptr);
}

CloseUnderBox::~CloseUnderBox() {
    gdk_event_handler_set(gtkHandles, nullptr, nullptr);
}
