/*
 * Encodes UTF-8 by looking up each character's bytes, asking the converter about a character not
 * yet met and keeping the answer for code points below 0x10000. Runs of ASCII skip the lookup,
 * eight bytes at a time, if the constructor found that the encoding leaves ASCII unchanged.
 * Encoding changes the stored answers and the converter's state, so one table cannot serve two
 * calls at once.
 */
#include "engine/encode_table.h"

#include <cerrno>
#include <cstring>

#include "engine/ascii_word.h"
#include "engine/converter.h"
#include "engine/utf8_validation.h"

namespace {

constexpr std::size_t kept_forms = 0x10000;

// The code point of the forms that need no check beyond their continuation
// bytes: a lead byte C2..DF and one more (Latin, Greek, Cyrillic, Hebrew,
// Arabic), or E1..EC and two more (all common CJK); none for any other bytes.
std::optional<char32_t> commonForm(const unsigned char* bytes, std::size_t left) {
    if (left >= 2 && bytes[0] >= 0xC2 && bytes[0] <= 0xDF && (bytes[1] & 0xC0) == 0x80) {
        return static_cast<char32_t>((bytes[0] & 0x1F) << 6 | (bytes[1] & 0x3F));
    }
    // E0 and ED are left out because their second byte has a narrower range (overlong forms,
    // surrogates); the caller passes them to codePointAt.
    if (left < 3 || bytes[0] < 0xE1 || bytes[0] > 0xEC || (bytes[1] & 0xC0) != 0x80 || (bytes[2] & 0xC0) != 0x80) {
        return std::nullopt;
    }
    return static_cast<char32_t>((bytes[0] & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
}

bool isTagCharacter(char32_t code_point) { return code_point >= 0xE0000 && code_point <= 0xE007F; }

}  // namespace

EncodeTable::EncodeTable(Converter& from_utf8) : from_utf8_(from_utf8), forms_(kept_forms) {
    for (unsigned code_point = 0; code_point < 0x80; ++code_point) {
        const char ascii = static_cast<char>(code_point);
        forms_[code_point] = ask(std::string_view(&ascii, 1));
        ascii_as_is_ &= forms_[code_point].length == 1 && forms_[code_point].bytes[0] == ascii;
    }
}

// Converts one character from the initial state, then flushes with null input so that anything the
// converter held back lands in the form too. At most 15 bytes fit, so a length never collides with
// the markers 0xFE and 0xFF.
EncodeTable::Form EncodeTable::ask(std::string_view character) {
    Form form{};
    from_utf8_.reset();
    const char* in = character.data();
    std::size_t in_left = character.size();
    char* out = form.bytes;
    std::size_t out_left = sizeof form.bytes;
    // Running out of room counts as lacking too: no encoding needs that much.
    const bool converted = from_utf8_.convert(&in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
                           from_utf8_.convert(nullptr, nullptr, &out, &out_left) != static_cast<std::size_t>(-1);
    const auto size = static_cast<std::size_t>(out - form.bytes);
    form.length = !converted ? lacking : size == 0 ? dropped : static_cast<std::uint8_t>(size);
    from_utf8_.reset();
    return form;
}

EncodeTable::Progress EncodeTable::encode(std::string_view text, char* out, std::size_t room) {
    const auto* const in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    std::size_t written = 0;
    // A turn writes at most 7 ASCII bytes and a 15-byte form, 22 in all, so `written` never passes
    // `room` and the subtraction cannot wrap.
    while (at < size && room - written >= least_room) {
        if (ascii_as_is_ && size - at >= 8) {
            // Copies before counting; bytes past the ASCII ones are overwritten later or lie
            // beyond `written`.
            std::memcpy(out + written, in + at, 8);
            const std::size_t ascii = asciiBytesOfWord(in + at);
            at += ascii;
            written += ascii;
            if (ascii == 8) continue;
        }
        std::optional<char32_t> code_point = commonForm(in + at, size - at);
        if (!code_point) code_point = codePointAt(text, at);
        if (!code_point) return {at, written, true};
        const std::size_t length = utf8Length(*code_point);
        Form form = *code_point < kept_forms ? forms_[*code_point] : Form{};
        if (form.length == not_asked) {
            form = ask(text.substr(at, length));
            if (*code_point < kept_forms) forms_[*code_point] = form;
        }
        // A dropped tag character counts as a failure, or it would vanish from the output
        // unreported; other dropped characters are passed over with nothing written.
        if (form.length == lacking || (form.length == dropped && isTagCharacter(*code_point))) {
            return {at, written, true};
        }
        if (form.length != dropped) {
            // The whole form, for speed: least_room allows it.
            std::memcpy(out + written, form.bytes, sizeof form.bytes);
            written += form.length;
        }
        at += length;
    }
    // Also reached when room runs short; a `read` below the text's size tells that from the end.
    return {at, written, false};
}
