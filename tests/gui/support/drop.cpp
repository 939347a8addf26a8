#include "support/drop.h"

#include <wx/dataobj.h>

#include "app/file_drop.h"

namespace {

wxDragResult dropData(wxWindow& control, const wxDataObjectSimple& data, wxPoint at) {
    wxWindow* window = &control;
    while (window && !window->GetDropTarget()) {
        at += window->GetPosition();
        window = window->GetParent();
    }
    auto* target = window ? dynamic_cast<FileDrop*>(window->GetDropTarget()) : nullptr;
    // The toolkit offers the drag only to a target that takes one of its formats.
    if (!target || !target->GetDataObject()->IsSupported(data.GetFormat(), wxDataObject::Set)) return wxDragNone;
    if (target->OnEnter(at.x, at.y, wxDragMove) == wxDragNone) return wxDragNone;
    if (!target->OnDrop(at.x, at.y)) return wxDragNone;
    // What the toolkit's GetData does: the source's bytes into the target's data object.
    std::vector<char> bytes(data.GetDataSize());
    data.GetDataHere(bytes.data());
    if (!target->GetDataObject()->SetData(data.GetFormat(), bytes.size(), bytes.data())) return wxDragNone;
    return target->takeData(at.x, at.y);
}

}  // namespace

wxDragResult dropFiles(wxWindow& control, const std::vector<wxString>& paths, wxPoint at) {
    wxFileDataObject files;
    for (const wxString& path : paths) files.AddFile(path);
    return dropData(control, files, at);
}

wxDragResult dropText(wxWindow& control, const wxString& text, wxPoint at) {
    return dropData(control, wxTextDataObject(text), at);
}
