/*
 * Reads windows through MSAA: a window's client object is fetched as an IAccessible, and names are
 * then asked of it by child id, the window itself being CHILDID_SELF. AccessiblePtr gives the
 * reference back at the end of a call, whereas Held keeps its reference until it is destroyed.
 */
#include "support/screen_reader.h"

#include <windows.h>

#include <oleacc.h>

#include <memory>

#include <wx/window.h>

namespace screen_reader {
namespace {

struct Release {
    void operator()(IAccessible* accessible) const { accessible->Release(); }
};
using AccessiblePtr = std::unique_ptr<IAccessible, Release>;

// The window's client object, as a screen reader asks for it: through
// WM_GETOBJECT, which wx answers with the window's wxAccessible.
AccessiblePtr accessibleOf(wxWindow& window) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(static_cast<HWND>(window.GetHandle()), static_cast<DWORD>(OBJID_CLIENT),
                                          IID_IAccessible, reinterpret_cast<void**>(&accessible)))) {
        return nullptr;
    }
    return AccessiblePtr(accessible);
}

std::optional<std::string> nameOf(IAccessible& accessible, long child) {
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = child;
    BSTR text = nullptr;
    // S_FALSE also counts as success but means there is no name, so the test is for S_OK itself.
    // The string belongs to the caller, hence SysFreeString below.
    if (accessible.get_accName(id, &text) != S_OK || !text) return std::nullopt;
    std::string read = wxString(text, SysStringLen(text)).utf8_string();
    SysFreeString(text);
    return read;
}

}  // namespace

std::optional<std::string> name(wxWindow& window) {
    AccessiblePtr accessible = accessibleOf(window);
    if (!accessible) return std::nullopt;
    return nameOf(*accessible, CHILDID_SELF);
}

std::vector<std::string> rows(wxWindow& window) {
    std::vector<std::string> read;
    AccessiblePtr accessible = accessibleOf(window);
    long count = 0;
    if (!accessible || FAILED(accessible->get_accChildCount(&count))) return read;
    // Child ids start at 1, as 0 is the object itself. A child without a name still gives an empty
    // row, so row n stays child n + 1.
    for (long child = 1; child <= count; ++child) read.push_back(nameOf(*accessible, child).value_or(""));
    return read;
}

std::optional<std::string> label(wxWindow& window) {
    return name(window);
}

// release() hands the reference over to accessible_, which is null if the window gave no object.
Held::Held(wxWindow& window) : accessible_(accessibleOf(window).release()) {}

Held::~Held() {
    if (accessible_) static_cast<IAccessible*>(accessible_)->Release();
}

bool Held::readsAnything() const {
    if (!accessible_) return false;
    auto& accessible = *static_cast<IAccessible*>(accessible_);
    if (nameOf(accessible, CHILDID_SELF).value_or("") != "") return true;
    long count = 0;
    return SUCCEEDED(accessible.get_accChildCount(&count)) && count > 0;
}

}  // namespace screen_reader
