#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Converter;

// How iconv decodes a single-byte encoding whose decoder holds a letter back
// until the next byte shows whether a mark joins it into one character
// (glibc's WINDOWS-1255, WINDOWS-1258 and TCVN). The letter held is the
// decoder's whole state; each state is asked once what each byte makes of
// it. A large file then decodes by lookup into the very bytes iconv gives.
class ComposingDecodeTable {
public:
    using State = std::uint8_t;
    static constexpr State nothing_held = 0;

    // Asks `to_utf8` (from the encoding to UTF-8), which it leaves in its
    // initial state. None for an encoding of longer characters, with shift
    // states, or whose decoder holds anything but one character.
    static std::optional<ComposingDecodeTable> build(Converter& to_utf8);

    struct Progress {
        std::size_t read;
        char* end;  // of the UTF-8 written
    };
    // Decodes `bytes` from `state`, which it moves on, into UTF-8 at `out`,
    // which has room for three bytes for each input byte and sixteen more.
    // Stops at the end, or before the first byte that is not valid.
    Progress decode(std::string_view bytes, char* out, State& state) const noexcept;
    // Writes what `state` holds, for the end of the input; at most three bytes.
    char* finish(State state, char* out) const noexcept;

private:
    // What one byte does in one state: the UTF-8 it lets out and the state it
    // leaves. A length of `invalid` means the byte is not valid there.
    struct Step {
        char utf8[6];
        std::uint8_t length;
        State next;
    };
    static constexpr std::uint8_t invalid = 0xFF;

    std::vector<Step> steps_;       // 256 for each state
    std::vector<std::string> held_;  // what each state holds, as UTF-8
    bool ascii_as_is_ = false;       // with nothing held, ASCII stays itself and holds nothing
};
