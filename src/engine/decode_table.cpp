#include "engine/decode_table.h"

#include <cerrno>
#include <cstring>

#include "engine/ascii_word.h"
#include "engine/converter.h"

namespace {

enum class Answer { character, lead_byte, invalid, other };

struct Probe {
    Answer answer;
    std::string_view utf8;
    bool held = false;  // the character came only with the end of the input
};

// What iconv makes of `bytes` alone, from the initial state, then the end of
// the input. A character is exactly one UTF-8 sequence of at most three bytes
// that uses all of them.
Probe probe(Converter& to_utf8, std::string_view bytes, char (&out)[16]) {
    to_utf8.reset();
    const char* in = bytes.data();
    std::size_t in_left = bytes.size();
    char* to = out;
    std::size_t to_left = sizeof out;
    std::size_t result = to_utf8.convert(&in, &in_left, &to, &to_left);
    int error_number = errno;
    // Asked only when nothing came, so that the stateless encodings' probes
    // cost no more than they did.
    const bool held = result != static_cast<std::size_t>(-1) && in_left == 0 && to == out;
    if (held) {
        result = to_utf8.convert(nullptr, nullptr, &to, &to_left);
        error_number = errno;
    }
    const std::string_view utf8(out, static_cast<std::size_t>(to - out));
    const bool untouched = in == bytes.data() && utf8.empty();
    if (result == static_cast<std::size_t>(-1)) {
        if (untouched && error_number == EINVAL) return {Answer::lead_byte, {}};
        if (untouched && error_number == EILSEQ) return {Answer::invalid, {}};
        return {Answer::other, {}};
    }
    const auto lead = static_cast<unsigned char>(utf8.empty() ? 0 : utf8[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (in_left != 0 || utf8.empty() || utf8.size() != length || length > 3) return {Answer::other, {}};
    return {Answer::character, utf8, held};
}

}  // namespace

std::optional<DecodeTable> DecodeTable::build(Converter& to_utf8, Scope scope) {
    // A probe that the table declines may leave the converter shifted; the
    // caller's decoding would begin in that state.
    const InitialStateOnExit initial_state(to_utf8);
    DecodeTable table;
    char out[16];
    const auto keep = [](std::string_view utf8) {
        Utf8 form{};
        std::memcpy(form.bytes, utf8.data(), utf8.size());
        form.length = static_cast<std::uint8_t>(utf8.size());
        return form;
    };
    std::uint16_t rows = 0;
    bool letters_held_back = false;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const char alone = static_cast<char>(byte);
        const Probe answer = probe(to_utf8, std::string_view(&alone, 1), out);
        table.row_[byte] = no_row;
        if (answer.answer == Answer::character) table.single_[byte] = keep(answer.utf8);
        if (answer.answer == Answer::lead_byte) table.row_[byte] = rows++;
        if (answer.answer == Answer::other) return std::nullopt;
        letters_held_back |= answer.held;
        // Pairs cost 256 probes each. With a letter held back they would be
        // asked wrong too: the probe would join the letter and a mark.
        if (rows > 0 && (letters_held_back || scope == Scope::letters_held_back_only)) return std::nullopt;
    }
    if (scope == Scope::letters_held_back_only && !letters_held_back) return std::nullopt;
    table.pairs_.resize(std::size_t{rows} * 256);
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (table.row_[lead] == no_row) continue;
        for (unsigned trail = 0; trail < 256; ++trail) {
            const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
            const Probe answer = probe(to_utf8, std::string_view(pair, 2), out);
            if (answer.answer == Answer::character) {
                table.pairs_[std::size_t{table.row_[lead]} * 256 + trail] = keep(answer.utf8);
            } else if (answer.answer != Answer::invalid) {
                return std::nullopt;  // a longer character, or a shift sequence
            }
        }
    }
    table.ascii_as_is_ = true;
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        const Utf8& form = table.single_[byte];
        table.ascii_as_is_ &= form.length == 1 && form.bytes[0] == static_cast<char>(byte);
    }
    return table;
}

DecodeTable::Progress DecodeTable::decode(std::string_view bytes, char* out) const noexcept {
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    while (at < size) {
        if (ascii_as_is_ && size - at >= 8) {
            std::memcpy(out, in + at, 8);
            const std::size_t ascii = asciiBytesOfWord(in + at);
            at += ascii;
            out += ascii;
            if (ascii == 8) continue;
        }
        Utf8 form = single_[in[at]];
        std::size_t length = 1;
        if (form.length == 0) {
            const std::uint16_t row = row_[in[at]];
            if (row == no_row || size - at < 2) break;
            form = pairs_[std::size_t{row} * 256 + in[at + 1]];
            if (form.length == 0) break;
            length = 2;
        }
        // All four bytes, for speed: the room asked for allows it.
        std::memcpy(out, &form, sizeof form);
        out += form.length;
        at += length;
    }
    return {at, out};
}
