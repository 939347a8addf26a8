#include "app/replace_app.h"

// The toolkit reads the command line as UTF-16, every name whole.
wxIMPLEMENT_APP(ReplaceApp);
