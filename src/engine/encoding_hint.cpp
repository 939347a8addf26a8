#include "engine/encoding_hint.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/charset_detector.h"
#include "engine/converter.h"
#include "engine/east_asian_text.h"
#include "engine/encoding_name.h"
#include "engine/file_error.h"

namespace {

// Names the detector gives short East Asian text that it misreads, as
// measured on real text (scripts/detector-short): nothing, UTF-8 (for bytes
// that are not UTF-8) and a few single-byte pages whose own texts seldom read
// as East Asian text.
bool namesMisreadText(const std::string& name) {
    static constexpr std::array<std::string_view, 9> names{
        "", "UTF-8", "WINDOWS-1252", "ISO-8859-1", "ISO-8859-15", "ISO-8859-7", "WINDOWS-1253", "IBM852",
        "MAC-CENTRALEUROPE"};
    return std::ranges::find(names, name) != names.end();
}

// The Central European pages: Polish letters between A0 and BF read as common
// Chinese characters, and enough of them do so given several times over; only
// seldom as frequent ones alone.
bool namesCentralEuropean(const std::string& name) { return name == "ISO-8859-2" || name == "WINDOWS-1250"; }

// Encodings of characters of more than one byte.
bool namesMultiByte(const std::string& name) {
    static constexpr std::array<std::string_view, 11> prefixes{
        "UTF-", "UCS-", "BIG5", "GB", "EUC-", "SHIFT_JIS", "SJIS", "ISO-2022-", "HZ", "UHC", "JOHAB"};
    return std::ranges::any_of(prefixes, [&](std::string_view prefix) { return name.starts_with(prefix); }) ||
           name == "CP932" || name == "CP936" || name == "CP949" || name == "CP950";
}

// Whether the detector, given a short text several times over, names an East
// Asian encoding: its analysers of multi-byte text then see enough characters
// to judge, while a text in a single-byte page stays in its page.
bool repeatedReadsEastAsian(std::string_view bytes) {
    constexpr std::size_t enough = 256;
    if (bytes.empty() || bytes.size() > enough) return false;
    CharsetDetector detector;
    for (std::size_t fed = 0; fed < enough; fed += bytes.size()) {
        if (!detector.feed(bytes)) return false;
    }
    const std::string named = upperCaseName(detector.finish().value_or(""));
    return namesMultiByte(named) && !named.starts_with("UTF-");
}

// Whether the converter takes all of `bytes` in `encoding`.
bool decodesWhole(const std::filesystem::path& file, std::string_view bytes, const std::string& encoding) {
    std::optional<Converter> converter;
    try {
        converter.emplace(file, encoding, "UTF-8");
    } catch (const FileError&) {
        return false;  // a hint the platform cannot convert is no hint
    }
    char out[16 * 1024];
    const char* in = bytes.data();
    std::size_t in_left = bytes.size();
    while (in_left > 0) {
        char* to = out;
        std::size_t to_left = sizeof out;
        if (converter->convert(&in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1) && errno != E2BIG) {
            return false;
        }
    }
    char* to = out;
    std::size_t to_left = sizeof out;
    return converter->convert(nullptr, nullptr, &to, &to_left) != static_cast<std::size_t>(-1);
}

}  // namespace

std::optional<std::string> hintForLocale(std::string_view locale_name) {
    const std::string_view language_territory = locale_name.substr(0, locale_name.find_first_of(".@"));
    const std::string_view language = language_territory.substr(0, language_territory.find('_'));
    if (language_territory == "zh_TW") return "BIG5";
    if (language_territory == "zh_HK") return "BIG5-HKSCS";
    if (language_territory == "zh_CN" || language_territory == "zh_SG") return "GB18030";
    if (language == "ja") return "SHIFT_JIS";
    if (language == "ko") return "EUC-KR";
    return std::nullopt;
}

std::optional<std::string> hintForCodePage(unsigned code_page) {
    switch (code_page) {
    case 950: return "BIG5";
    case 936: return "GBK";
    case 932: return "SHIFT_JIS";
    case 949: return "EUC-KR";
    default: return std::nullopt;
    }
}

std::optional<std::string> hintedEncoding(const std::filesystem::path& file, std::string_view bytes,
                                          const std::optional<std::string>& detected,
                                          const std::optional<std::string>& hint) {
    if (!hint || bytes.size() > hinted_file_most_bytes) return detected;
    const std::string named = upperCaseName(detected.value_or(""));
    const bool east_asian = isEastAsianLegacy(named);
    const bool misread = namesMisreadText(named);
    if (named == upperCaseName(*hint) || (namesMultiByte(named) && !east_asian && !misread)) return detected;
    const std::optional<EastAsianShape> hinted = eastAsianShape(bytes, *hint);
    if (!hinted || !hinted->looksLikeText()) return detected;
    if (namesCentralEuropean(named)) {
        if (!hinted->looksLikeFrequentText() || !repeatedReadsEastAsian(bytes)) return detected;
    } else if (east_asian) {
        // Big5 is often named GB18030, and the other way round: the reading
        // with more common characters is the text. Korean is written with a
        // space between words, Chinese is not.
        const std::optional<EastAsianShape> other = eastAsianShape(bytes, named);
        const bool korean_words = upperCaseName(*hint) == "EUC-KR" && hinted->spaced > 0;
        if (other && (hinted->common < other->common || (hinted->common == other->common && !korean_words))) {
            return detected;
        }
    } else if (!misread) {
        // Any other single-byte page the detector names for a language it saw
        // (TIS-620, KOI8-R, ...): its text may well read as Chinese too.
        if (!hinted->looksLikePlainText()) return detected;
        if (!hinted->looksLikeFrequentText() && !repeatedReadsEastAsian(bytes)) return detected;
    }
    return decodesWhole(file, bytes, *hint) ? hint : detected;
}
