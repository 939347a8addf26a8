/*
 * Supplies the program's entry point, which creates and runs a ReplaceApp.
 */
#include "app/replace_app.h"

wxIMPLEMENT_APP(ReplaceApp);
