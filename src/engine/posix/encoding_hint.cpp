/*
 * Takes the hint from the current LC_CTYPE locale, which the null argument queries without
 * changing.
 */
#include "engine/encoding_hint.h"

#include <clocale>

std::optional<std::string> legacyEncodingHint() {
    const char* const locale_name = std::setlocale(LC_CTYPE, nullptr);
    return locale_name ? hintForLocale(locale_name) : std::nullopt;
}
