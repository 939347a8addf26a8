/*
 * Reports the locale as unavailable at once and changes nothing.
 */
#include "support/message_locale.h"

MessageLocale::MessageLocale(const char*)
    : why_not("Windows' own dialogs take their language from the system, not from the program") {}

MessageLocale::~MessageLocale() = default;
