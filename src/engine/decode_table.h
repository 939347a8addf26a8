#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class Converter;

// Below this many bytes, asking iconv for a table (some 32,000 questions for a
// double-byte encoding) costs more than the table saves.
inline constexpr std::uint64_t table_worthwhile_bytes = 4 * 1024 * 1024;

// How iconv decodes an encoding that keeps no state and whose characters take
// one or two bytes each (Big5, GBK, EUC-KR, Shift_JIS, the single-byte ones),
// asked once for each byte and each pair of bytes. A large file then decodes
// by lookup, about three times as fast, into the very bytes iconv gives.
//
// glibc's WINDOWS-1255, WINDOWS-1258 and TCVN hold a letter back and join the
// marks after it into one character; written back, that character takes
// other bytes than the file had. Their table decodes each byte alone, as
// Windows' code pages do, so that every byte stays a character of its own.
class DecodeTable {
public:
    enum class Scope {
        any_encoding,            // whatever a table can decode
        letters_held_back_only,  // only one that holds letters back: 256 questions at most
    };

    // Asks `to_utf8` (from the encoding to UTF-8), which it leaves in its
    // initial state. None for any other kind of encoding: with shift states,
    // longer characters, or a character that decodes to more than one code
    // point or beyond U+FFFF; iconv alone converts those.
    static std::optional<DecodeTable> build(Converter& to_utf8, Scope scope = Scope::any_encoding);

    struct Progress {
        std::size_t read;
        char* end;  // of the UTF-8 written
    };
    // Decodes `bytes` into UTF-8 at `out`, which has room for three bytes for
    // each input byte and eight more. Stops at the end, or before the first
    // byte that begins no whole valid character: an invalid byte or pair, or
    // a lead byte without the byte after it.
    Progress decode(std::string_view bytes, char* out) const noexcept;

    bool isLeadByte(unsigned char byte) const noexcept { return row_[byte] != no_row; }

private:
    // One character's UTF-8 form; a length of 0 means there is none.
    struct Utf8 {
        char bytes[3];
        std::uint8_t length;
    };
    static constexpr std::uint16_t no_row = 0xFFFF;

    std::array<Utf8, 256> single_{};
    std::array<std::uint16_t, 256> row_{};  // of a lead byte's pairs in pairs_
    std::vector<Utf8> pairs_;               // 256 for each lead byte
    bool ascii_as_is_ = false;
};
