#include "app/toolkit_end.h"

// wxMSW ends nothing from inside the loop by itself; the session's end
// (WM_ENDSESSION) is ReplaceApp::onEndSession's.
void catchToolkitEnd() {}
