#pragma once

#include <optional>

#include "code_pages.h"
#include "engine/stateful_text.h"

// What a Converter holds here: a code page that the system converts, or a
// Unicode form that the engine reads and writes itself.
struct ConverterHandle {
    enum class Form {
        single_byte,  // one byte a character
        double_byte,  // one byte, or a lead byte and one more
        gb18030,      // one, two or four bytes
        stateful,     // escape sequences switch the character sets
        utf16le,
        utf16be,
        utf32le,
        utf32be,
    };

    Form form = Form::single_byte;
    unsigned code_page = 0;
    bool to_utf8 = true;  // else from UTF-8
    PageBytes page_bytes;  // of a double-byte page
    // Of a stateful page read into UTF-8 that the engine can follow: the state
    // where the last call stopped, as the system starts each call afresh.
    std::optional<StatefulScanner> stateful;
};
