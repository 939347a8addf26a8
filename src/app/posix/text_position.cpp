#include "app/text_position.h"

#include <gtk/gtk.h>
#include <wx/textctrl.h>

long textPositionAt(wxTextCtrl& field, const wxPoint& point) {
    long position = 0;
    const wxTextCtrlHitTestResult where = field.HitTest(point, &position);
    auto* entry = GTK_IS_ENTRY(field.GetHandle()) ? GTK_ENTRY(field.GetHandle()) : nullptr;
    if (!entry || where != wxTE_HT_ON_TEXT) return position;
    // On a single line wxGTK gives a byte of the entry's layout, not a character.
    const gint byte = gtk_entry_layout_index_to_text_index(entry, static_cast<gint>(position));
    const gchar* text = gtk_entry_get_text(entry);
    return g_utf8_pointer_to_offset(text, text + byte);
}
