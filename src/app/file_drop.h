#pragma once

#include <wx/dnd.h>

class ReplaceFrame;
class wxFileDataObject;
class wxTextCtrl;
class wxTextDataObject;

// Files dropped anywhere on the window fill the file list as a choice in the
// chooser does. On an editable field a dragged text still goes in where it is
// dropped, as the field takes it without a drop target of ours. Only names
// are taken: the source is always told the files were copied, never moved.
class FileDrop : public wxDropTarget {
public:
    // `field`: the editable field this target sits on, if any.
    explicit FileDrop(ReplaceFrame& frame, wxTextCtrl* field = nullptr);

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override;
    bool OnDrop(wxCoord x, wxCoord y) override;
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;

    // What the drop makes of the data once the toolkit has put it in the
    // data object (GetData).
    wxDragResult takeData(wxCoord x, wxCoord y);

private:
    ReplaceFrame& frame_;
    wxTextCtrl* field_;
    wxFileDataObject* files_;          // owned by the composite data object
    wxTextDataObject* text_ = nullptr;  // likewise; only on an editable field
};
