#include "app/text_position.h"

#include <gtk/gtk.h>
#include <wx/textctrl.h>

long textPositionAt(wxTextCtrl& field, const wxPoint& point) {
    auto* entry = GTK_IS_ENTRY(field.GetHandle()) ? GTK_ENTRY(field.GetHandle()) : nullptr;
    if (!entry) {
        long position = 0;
        field.HitTest(point, &position);
        return position;
    }
    // On one line only the distance along it counts, as in GTK's own drops;
    // a point beside the text takes its nearest end.
    gint offset_x = 0;
    gint offset_y = 0;
    gtk_entry_get_layout_offsets(entry, &offset_x, &offset_y);
    PangoLayout* layout = gtk_entry_get_layout(entry);
    int index = 0;
    int trailing = 0;
    pango_layout_xy_to_index(layout, (point.x - offset_x) * PANGO_SCALE, 0, &index, &trailing);
    const char* layout_text = pango_layout_get_text(layout);
    const auto layout_byte = static_cast<gint>(g_utf8_offset_to_pointer(layout_text + index, trailing) - layout_text);
    // The layout's bytes are not the field's characters.
    const gchar* text = gtk_entry_get_text(entry);
    return g_utf8_pointer_to_offset(text, text + gtk_entry_layout_index_to_text_index(entry, layout_byte));
}
