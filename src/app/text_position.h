#pragma once

#include <wx/gdicmn.h>

class wxTextCtrl;

// The position, in characters, between which a text dropped at `point` (in
// the field's own coordinates) goes in.
long textPositionAt(wxTextCtrl& field, const wxPoint& point);
