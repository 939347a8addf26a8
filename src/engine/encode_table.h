#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class Converter;

// How iconv encodes each character of a text into an encoding that keeps no
// state (one that DecodeTable accepts), asked once per character as the text
// first holds it. A large text then encodes by lookup, about three times as
// fast, into the very bytes iconv gives.
class EncodeTable {
public:
    // Room that encode() needs at least to make progress: eight bytes of ASCII
    // and one character's form.
    static constexpr std::size_t least_room = 24;

    // Asks `from_utf8` (from UTF-8 to the encoding), which it keeps using and
    // leaves in its initial state.
    explicit EncodeTable(Converter& from_utf8);

    struct Progress {
        std::size_t read;
        std::size_t written;
        bool failed;  // stopped before a sequence that is not UTF-8 or a character the encoding lacks
    };
    // Encodes UTF-8 `text` into `out`, which has room for `room` bytes. Stops at
    // the end, when less than least_room is left, or where it fails.
    Progress encode(std::string_view text, char* out, std::size_t room);

private:
    // One character's encoded form, or what else iconv answered for it.
    struct Form {
        char bytes[15];
        std::uint8_t length;
    };
    static_assert(least_room >= 8 + sizeof Form::bytes);
    static constexpr std::uint8_t not_asked = 0, lacking = 0xFF, dropped = 0xFE;

    Form ask(std::string_view character);

    Converter& from_utf8_;
    std::vector<Form> forms_;  // for U+0000..U+FFFF; others are asked each time
    bool ascii_as_is_ = true;
};
