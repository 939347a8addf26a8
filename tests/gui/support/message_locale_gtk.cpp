/*
 * Switches the message language through environment variables and useUserLocale, and puts the
 * saved variables and the two locale categories back in the destructor.
 */
#include "support/message_locale.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

#include "app/user_locale.h"

MessageLocale::MessageLocale(const char* name)
    : messages_(std::setlocale(LC_MESSAGES, nullptr)), ctype_(std::setlocale(LC_CTYPE, nullptr)) {
    if (locale_t locale = newlocale(LC_MESSAGES_MASK, name, nullptr)) {
        freelocale(locale);
    } else {
        why_not = std::string("no ") + name + " locale on this system";
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
        if (const char* value = std::getenv(variable)) environment_.emplace_back(variable, value);
    }
    // LC_ALL and LANGUAGE would take precedence over LC_MESSAGES, so they go.
    unsetenv("LC_ALL");
    unsetenv("LANGUAGE");
    setenv("LC_MESSAGES", name, 1);
    useUserLocale();
}

MessageLocale::~MessageLocale() {
    // Variables that were unset have no saved entry, so LC_MESSAGES is removed first.
    unsetenv("LC_MESSAGES");
    for (const auto& [variable, value] : environment_) setenv(variable.c_str(), value.c_str(), 1);
    std::setlocale(LC_MESSAGES, messages_.c_str());
    std::setlocale(LC_CTYPE, ctype_.c_str());
}
