/*
 * Names the character encoding of the locale now in force, so setlocale decides it.
 */
#include <langinfo.h>

#include "engine/encoding_name.h"

std::string localeEncoding() { return nl_langinfo(CODESET); }
