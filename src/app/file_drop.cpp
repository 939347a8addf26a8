#include "app/file_drop.h"

#include <vector>

#include <wx/textctrl.h>

#include "app/text_position.h"
#include "replace_frame.h"

FileDrop::FileDrop(ReplaceFrame& frame, wxTextCtrl* field)
    : frame_(frame), field_(field), files_(new wxFileDataObject) {
    auto* data = new wxDataObjectComposite;
    // Files first: a file manager offers its files as text too.
    data->Add(files_, true);
    if (field_) {
        text_ = new wxTextDataObject;
        data->Add(text_);
    }
    SetDataObject(data);
    SetDefaultAction(wxDragCopy);
}

wxDragResult FileDrop::OnEnter(wxCoord x, wxCoord y, wxDragResult def) {
    return OnDragOver(x, y, def);
}

wxDragResult FileDrop::OnDragOver(wxCoord, wxCoord, wxDragResult) {
    return frame_.takesDrops() ? wxDragCopy : wxDragNone;
}

bool FileDrop::OnDrop(wxCoord, wxCoord) {
    // wxGTK shows a refused drag as a move; the drop itself is refused here.
    return frame_.takesDrops();
}

wxDragResult FileDrop::OnData(wxCoord x, wxCoord y, wxDragResult) {
    if (!frame_.takesDrops() || !GetData()) return wxDragNone;
    return takeData(x, y);
}

wxDragResult FileDrop::takeData(wxCoord x, wxCoord y) {
    if (!frame_.takesDrops()) return wxDragNone;
    const auto& data = static_cast<const wxDataObjectComposite&>(*GetDataObject());
    if (data.GetReceivedFormat() == files_->GetFormat()) {
        std::vector<wxString> paths;
        // A name the file system's encoding cannot give comes empty.
        for (const wxString& path : files_->GetFilenames()) {
            if (!path.empty()) paths.push_back(path);
        }
        if (paths.empty()) return wxDragNone;
        frame_.fillFileList(paths);
        return wxDragCopy;
    }
    if (text_ && field_ && data.GetReceivedFormat() == text_->GetFormat()) {
        field_->SetInsertionPoint(textPositionAt(*field_, wxPoint(x, y)));
        field_->WriteText(text_->GetText());
        return wxDragCopy;
    }
    return wxDragNone;
}
