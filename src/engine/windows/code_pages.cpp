/*
 * Resolves an encoding name to a Windows code page and describes how the text of some pages is
 * built. A name is put in upper case, looked up in a fixed table and, failing that, read as a
 * prefix with a page number. The page found is then the key to the other questions: which bytes
 * begin or end a pair, whether the text has shift states, and which scanner follows them. Nothing
 * here asks the system, so a page number returned may still be missing on the machine.
 */
#include "engine/windows/code_pages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

struct Entry {
    // In upper case, as the key it is compared with is: an entry with a lower-case letter would
    // never match.
    std::string_view name;
    NamedCodePage page;
};

// The detector's names, and the usual others for the same pages. ISO-8859-10,
// -14 and -16, VISCII and EUC-TW have no Windows page.
constexpr Entry named_pages[] = {
    {"BIG5", {950}}, {"CP950", {950}}, {"GB18030", {54936}}, {"GBK", {936}}, {"GB2312", {936}}, {"EUC-CN", {936}},
    {"CP936", {936}}, {"HZ-GB-2312", {52936}}, {"SHIFT_JIS", {932}}, {"SJIS", {932}}, {"CP932", {932}},
    {"EUC-JP", {20932}}, {"ISO-2022-JP", {50220}}, {"UHC", {949}}, {"CP949", {949}}, {"EUC-KR", {949, true}},
    {"ISO-2022-KR", {50225}}, {"ISO-2022-CN", {50227}}, {"ISO-8859-1", {28591}}, {"ISO-8859-2", {28592}},
    {"ISO-8859-3", {28593}}, {"ISO-8859-4", {28594}}, {"ISO-8859-5", {28595}}, {"ISO-8859-6", {28596}},
    {"ISO-8859-7", {28597}}, {"ISO-8859-8", {28598}}, {"ISO-8859-9", {28599}}, {"ISO-8859-11", {874}},
    {"ISO-8859-13", {28603}}, {"ISO-8859-15", {28605}}, {"TIS-620", {874}}, {"KOI8-R", {20866}}, {"KOI8-U", {21866}},
    {"IBM852", {852}}, {"IBM855", {855}}, {"IBM866", {866}}, {"CP866", {866}}, {"MAC-CYRILLIC", {10007}}, {"MAC-CENTRALEUROPE", {10029}},
    {"MACINTOSH", {10000}},
};

std::string upper(std::string_view name) {
    std::string result(name);
    std::ranges::transform(result, result.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return result;
}

// "WINDOWS-1252", "CP1252": the page by its number.
std::optional<unsigned> numbered(std::string_view name) {
    for (const std::string_view prefix : {std::string_view("WINDOWS-"), std::string_view("CP")}) {
        if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
        unsigned number = 0;
        const char* const end = name.data() + name.size();
        const auto [stop, error] = std::from_chars(name.data() + prefix.size(), end, number);
        // The digits must reach the end of the name and fit the type: "CP1252" gives 1252, but
        // "CP125X" stops at the X and an overflowing number sets `error`, so both end as none.
        if (error == std::errc() && stop == end) return number;
    }
    return std::nullopt;
}

}  // namespace

std::optional<NamedCodePage> codePageNamed(std::string_view name) {
    const std::string key = upper(name);
    for (const Entry& entry : named_pages) {
        if (entry.name == key) return entry.page;
    }
    // The number is not checked here; the Converter constructor asks the system whether such a
    // page exists.
    if (const auto number = numbered(key)) return NamedCodePage{*number};
    return std::nullopt;
}

std::span<const std::string_view> namedCodePages() {
    // Static, so that the returned span stays valid, and sized from the table, so that a new entry
    // needs no change here.
    static constexpr auto names = [] {
        std::array<std::string_view, std::size(named_pages)> all{};
        std::ranges::transform(named_pages, all.begin(), &Entry::name);
        return all;
    }();
    return names;
}

std::optional<PageBytes> pageBytes(const NamedCodePage& page) {
    using Role = PageBytes::Role;
    using Range = std::pair<unsigned, unsigned>;
    // Bytes that no range below marks stay `single` and cannot end a pair.
    PageBytes bytes;
    const auto mark = [](auto& table, std::initializer_list<Range> ranges, auto value) {
        for (const auto& [first, last] : ranges) {
            // The counter is wider than a byte: an 8-bit one would wrap after 0xFF and never end a
            // range that reaches it.
            for (unsigned byte = first; byte <= last; ++byte) table[byte] = value;
        }
    };
    switch (page.number) {
    case 932:  // Shift_JIS
        mark(bytes.role, {{0x81, 0x9F}, {0xE0, 0xFC}}, Role::lead);
        mark(bytes.trail, {{0x40, 0x7E}, {0x80, 0xFC}}, true);
        break;
    case 936:  // GBK
        mark(bytes.role, {{0x81, 0xFE}}, Role::lead);
        mark(bytes.trail, {{0x40, 0x7E}, {0x80, 0xFE}}, true);
        break;
    case 949:
        if (page.euc_kr) {
            // The order matters, as a later mark overwrites an earlier one: 80..A0 and FF stay
            // refused. The pair A1 41 is thus accepted in UHC but not in EUC-KR, whose second
            // bytes start at A1.
            mark(bytes.role, {{0x80, 0xFF}}, Role::refused);
            mark(bytes.role, {{0xA1, 0xFE}}, Role::lead);
            mark(bytes.trail, {{0xA1, 0xFE}}, true);
        } else {  // UHC
            mark(bytes.role, {{0x81, 0xFE}}, Role::lead);
            mark(bytes.trail, {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}}, true);
        }
        break;
    case 950:  // Big5
        mark(bytes.role, {{0x81, 0xFE}}, Role::lead);
        mark(bytes.trail, {{0x40, 0x7E}, {0xA1, 0xFE}}, true);
        break;
    case 20932:
        // EUC-JP: kana after 8E, JIS X 0208 in pairs of A1..FE. The page
        // writes JIS X 0212 as pairs with a second byte below 80, not after
        // 8F as the encoding does, so three-byte characters are refused.
        mark(bytes.role, {{0x8E, 0x8E}, {0xA1, 0xFE}}, Role::lead);
        mark(bytes.role, {{0x8F, 0x8F}, {0xA0, 0xA0}, {0xFF, 0xFF}}, Role::refused);
        mark(bytes.trail, {{0xA1, 0xFE}}, true);
        break;
    default:
        // The converter then takes the lead bytes from the system and lets any byte end a pair.
        return std::nullopt;
    }
    return bytes;
}

bool isStatefulCodePage(unsigned number) {
    return (number >= 50220 && number <= 50229) || number == 52936 || (number >= 57002 && number <= 57011);
}

// A number listed here must also pass isStatefulCodePage, which the converter asks first. The
// reverse need not hold: 57002 is stateful but gets none, so its text is decoded by whole lines.
std::optional<StatefulEncoding> statefulEncodingOf(unsigned number) {
    switch (number) {
    case 50220: case 50221: case 50222: return StatefulEncoding::iso2022_jp;
    case 50225: return StatefulEncoding::iso2022_kr;
    case 50227: case 50229: return StatefulEncoding::iso2022_cn;
    case 52936: return StatefulEncoding::hz;
    default: return std::nullopt;
    }
}
