#include "app/user_locale.h"

#include <clocale>
#include <libintl.h>

void useUserLocale() {
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    // The system's explanation of a failure (strerror) comes in the user's
    // language too; it is shown in the window as UTF-8, whatever the
    // locale's encoding.
    bind_textdomain_codeset("libc", "UTF-8");
}
