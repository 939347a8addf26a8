#include <wx/app.h>

#include "app/replace_app.h"
#include "app/user_locale.h"

wxIMPLEMENT_APP_NO_MAIN(ReplaceApp);

int main(int argc, char** argv) {
    // The toolkit converts the command line as soon as it starts: in the
    // "C" locale it would drop every name that is not ASCII.
    useUserLocale();
    return wxEntry(argc, argv);
}
