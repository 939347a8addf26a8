/*
 * Finds a drop position by the field's hit test; 0 stands when that sets none.
 */
#include "app/text_position.h"

#include <wx/textctrl.h>

long textPositionAt(wxTextCtrl& field, const wxPoint& point) {
    long position = 0;
    field.HitTest(point, &position);
    return position;
}
