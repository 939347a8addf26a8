#include "code_pages.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

struct Entry {
    std::string_view name;
    unsigned number;
};

// The detector's names, and the usual others for the same pages. ISO-8859-10,
// -14 and -16, VISCII and EUC-TW have no Windows page.
constexpr Entry named_pages[] = {
    {"BIG5", 950},           {"CP950", 950},          {"GB18030", 54936},       {"GBK", 936},
    {"GB2312", 936},         {"EUC-CN", 936},         {"CP936", 936},           {"HZ-GB-2312", 52936},
    {"SHIFT_JIS", 932},      {"SJIS", 932},           {"CP932", 932},           {"EUC-JP", 20932},
    {"ISO-2022-JP", 50220},  {"UHC", 949},            {"CP949", 949},           {"ISO-2022-KR", 50225},
    {"ISO-2022-CN", 50227},  {"ISO-8859-1", 28591},   {"ISO-8859-2", 28592},    {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},   {"ISO-8859-5", 28595},   {"ISO-8859-6", 28596},    {"ISO-8859-7", 28597},
    {"ISO-8859-8", 28598},   {"ISO-8859-9", 28599},   {"ISO-8859-11", 874},     {"ISO-8859-13", 28603},
    {"ISO-8859-15", 28605},  {"TIS-620", 874},        {"KOI8-R", 20866},        {"KOI8-U", 21866},
    {"IBM855", 855},         {"IBM866", 866},         {"CP866", 866},           {"MAC-CYRILLIC", 10007},
    {"MAC-CENTRALEUROPE", 10029}, {"MACINTOSH", 10000},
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
        if (error == std::errc() && stop == end) return number;
    }
    return std::nullopt;
}

}  // namespace

std::optional<NamedCodePage> codePageNamed(std::string_view name) {
    const std::string key = upper(name);
    if (key == "EUC-KR") return NamedCodePage{949, true};
    for (const Entry& entry : named_pages) {
        if (entry.name == key) return NamedCodePage{entry.number};
    }
    if (const auto number = numbered(key)) return NamedCodePage{*number};
    return std::nullopt;
}

bool isStatefulCodePage(unsigned number) {
    return (number >= 50220 && number <= 50229) || number == 52936 || (number >= 57002 && number <= 57011);
}
