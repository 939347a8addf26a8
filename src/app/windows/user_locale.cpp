#include "app/user_locale.h"

#include <clocale>

void useUserLocale() {
    // The toolkit's dialogs speak the system's language of their own accord.
    std::setlocale(LC_CTYPE, "");
}
