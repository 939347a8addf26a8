/*
 * Walks bytes as text of one multi-byte encoding and counts what tells real text from chance. The
 * encoding's name picks a family, and the family's function measures the character at the front;
 * the loop tallies it, steps over it and goes on to the next. A length of 0 ends the whole reading
 * without a result, so counts exist only for bytes that fit from start to end.
 */
#include "engine/east_asian_text.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/frequent_characters.h"

namespace {

enum class Family { big5, gb18030, shift_jis, euc_kr };

// Takes the characters as unsigned char since toupper is undefined for most negative values.
bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

// Matches whole names, not prefixes: GBK and CP936 take GB18030's rules, four-byte forms included,
// while a name outside the table, such as CP949, gives none.
std::optional<Family> familyOf(std::string_view encoding) {
    struct Known {
        std::string_view name;
        Family family;
    };
    static constexpr std::array<Known, 10> known{{
        {"BIG5", Family::big5}, {"BIG5-HKSCS", Family::big5}, {"CP950", Family::big5},
        {"GB18030", Family::gb18030}, {"GBK", Family::gb18030}, {"CP936", Family::gb18030},
        {"SHIFT_JIS", Family::shift_jis}, {"SJIS", Family::shift_jis}, {"CP932", Family::shift_jis},
        {"EUC-KR", Family::euc_kr},
    }};
    const auto found = std::ranges::find_if(known, [&](const Known& k) { return sameName(k.name, encoding); });
    if (found == known.end()) return std::nullopt;
    return found->family;
}

bool within(unsigned char byte, unsigned first, unsigned last) { return byte >= first && byte <= last; }

// One character at the front of `bytes`: its length (0 when the bytes there
// cannot begin one), whether it is a common multi-byte character (of the
// encoding's rows of punctuation and of its first level of characters) and
// whether it is one of the most frequent ones.
struct Character {
    std::size_t length;
    bool common = false;
    bool frequent = false;
};

// Reads bytes[0] unchecked, as its three siblings do, so the caller must pass at least one byte. A
// lead byte with nothing after it gives 0, so text cut in mid-character is refused.
Character big5(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {1};
    if (!within(lead, 0x81, 0xFE) || bytes.size() < 2) return {0};
    const auto trail = static_cast<unsigned char>(bytes[1]);
    if (!within(trail, 0x40, 0x7E) && !within(trail, 0xA1, 0xFE)) return {0};
    // Punctuation, then the level of frequent characters, up to C67E.
    return {2, within(lead, 0xA1, 0xC6), isFrequentCharacter(FrequentTable::big5, lead, trail)};
}

Character gb18030(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {1};
    if (!within(lead, 0x81, 0xFE) || bytes.size() < 2) return {0};
    const auto second = static_cast<unsigned char>(bytes[1]);
    // A digit here means four bytes, since two-byte characters have second bytes from 0x40 up.
    if (within(second, 0x30, 0x39)) {
        if (bytes.size() < 4 || !within(static_cast<unsigned char>(bytes[2]), 0x81, 0xFE) ||
            !within(static_cast<unsigned char>(bytes[3]), 0x30, 0x39)) {
            return {0};
        }
        // Counts as multi-byte but neither common nor frequent, so such characters lower the share
        // of both.
        return {4};
    }
    if (!within(second, 0x40, 0x7E) && !within(second, 0x80, 0xFE)) return {0};
    // GB2312's punctuation and full-width forms, and its first level of hanzi.
    const bool common = (within(lead, 0xA1, 0xA3) || within(lead, 0xB0, 0xD7)) && second >= 0xA1;
    return {2, common, isFrequentCharacter(FrequentTable::gbk, lead, second)};
}

Character shiftJis(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80 || within(lead, 0xA1, 0xDF)) return {1};  // half-width kana are single bytes
    if (!within(lead, 0x81, 0x9F) && !within(lead, 0xE0, 0xFC)) return {0};
    if (bytes.size() < 2) return {0};
    const auto trail = static_cast<unsigned char>(bytes[1]);
    if (!within(trail, 0x40, 0x7E) && !within(trail, 0x80, 0xFC)) return {0};
    // Punctuation, kana, then the first level of kanji (889F to 9872).
    return {2, within(lead, 0x81, 0x83) || within(lead, 0x88, 0x98),
            isFrequentCharacter(FrequentTable::shift_jis, lead, trail)};
}

Character eucKr(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {1};
    if (!within(lead, 0xA1, 0xFE) || bytes.size() < 2) return {0};
    const auto trail = static_cast<unsigned char>(bytes[1]);
    if (!within(trail, 0xA1, 0xFE)) return {0};
    // Punctuation and full-width forms, then the 2,350 Hangul syllables.
    return {2, within(lead, 0xA1, 0xA3) || within(lead, 0xB0, 0xC8),
            isFrequentCharacter(FrequentTable::euc_kr, lead, trail)};
}

}  // namespace

bool isEastAsianLegacy(std::string_view encoding) noexcept { return familyOf(encoding).has_value(); }

std::optional<EastAsianShape> eastAsianShape(std::string_view bytes, std::string_view encoding) noexcept {
    const std::optional<Family> family = familyOf(encoding);
    if (!family) return std::nullopt;
    const auto next = [&](std::string_view rest) {
        switch (*family) {
        case Family::big5: return big5(rest);
        case Family::gb18030: return gb18030(rest);
        case Family::shift_jis: return shiftJis(rest);
        case Family::euc_kr: return eucKr(rest);
        }
        return Character{0};
    };
    // Empty input returns this with all counts at zero, which none of the shape's tests takes for
    // text.
    EastAsianShape shape;
    bool after_multi_byte = false;
    bool after_spaced_multi_byte = false;
    while (!bytes.empty()) {
        const Character character = next(bytes);
        if (character.length == 0) return std::nullopt;
        if (character.length > 1) {
            ++shape.multi_byte;
            if (after_multi_byte) ++shape.following;
            if (after_spaced_multi_byte) ++shape.spaced;
            const auto last = static_cast<unsigned char>(bytes[character.length - 1]);
            // Setting bit 0x20 folds upper case onto lower: 0x41 becomes 0x61. Bytes from 0x80 up
            // stay outside the range, so EUC-KR characters never count here.
            if ((last | 0x20) >= 'a' && (last | 0x20) <= 'z') ++shape.letter_trail;
        }
        // Must come before the next line overwrites after_multi_byte, which still speaks of the
        // previous character. For a multi-byte character, one space and another, the space sets
        // this and the second character adds to `spaced`; with two spaces, the second space clears
        // it again.
        after_spaced_multi_byte = after_multi_byte && bytes[0] == ' ';
        after_multi_byte = character.length > 1;
        if (character.common) ++shape.common;
        if (character.frequent) ++shape.frequent;
        bytes.remove_prefix(character.length);
    }
    return shape;
}
