/*
 * Names the active ANSI code page, so 1252 becomes CP1252.
 */
#include <windows.h>

#include "engine/encoding_name.h"

std::string localeEncoding() {
    const UINT code_page = GetACP();
    return code_page == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(code_page);
}
