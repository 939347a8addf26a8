#include "app/end_message_box.h"

#include <dlfcn.h>

#include <wx/msgdlg.h>

namespace {

// GtkResponseType's GTK_RESPONSE_OK.
constexpr int response_ok = -5;

}  // namespace

void endMessageBox(wxMessageDialog& box) {
    // wxGTK's box is a GtkDialog run by gtk_dialog_run(). GTK is loaded with
    // the toolkit, but its headers are not part of the build: the one function
    // is looked up by name.
    using Respond = void(void* dialog, int response);
    void* dialog = box.GetHandle();
    if (!dialog) return;
    if (auto* respond = reinterpret_cast<Respond*>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"))) {
        respond(dialog, response_ok);
    }
}
