#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/converter.h"
#include "engine/east_asian_text.h"
#include "engine/encoding_detection.h"
#include "engine/encoding_hint.h"

namespace {

using Name = std::optional<std::string>;

std::string decoded(std::string_view bytes, const std::string& encoding) {
    Converter to_utf8("sample", encoding, "UTF-8");
    std::string text(4 * bytes.size() + 16, '\0');
    const char* in = bytes.data();
    std::size_t in_left = bytes.size();
    char* out = text.data();
    std::size_t out_left = text.size();
    if (to_utf8.convert(&in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return "(not valid)";
    text.resize(text.size() - out_left);
    return text;
}

TEST(EncodingHint, FromLocaleAndCodePage) {
    const struct {
        std::string_view locale;
        Name hint;
    } locales[] = {
        {"zh_TW.UTF-8", "BIG5"},     {"zh_TW", "BIG5"},           {"zh_HK.UTF-8", "BIG5-HKSCS"},
        {"zh_CN.GB18030", "GB18030"}, {"zh_SG.UTF-8", "GB18030"},  {"ja_JP.UTF-8", "SHIFT_JIS"},
        {"ko_KR.EUC-KR", "EUC-KR"},  {"C", std::nullopt},         {"POSIX", std::nullopt},
        {"C.UTF-8", std::nullopt},   {"de_DE.UTF-8", std::nullopt}, {"en_US.UTF-8@euro", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [locale, hint] : locales) EXPECT_EQ(hintForLocale(locale), hint) << locale;

    const struct {
        unsigned code_page;
        Name hint;
    } code_pages[] = {{950, "BIG5"}, {936, "GBK"}, {932, "SHIFT_JIS"}, {949, "EUC-KR"},
                      {1252, std::nullopt}, {1251, std::nullopt}, {65001, std::nullopt}};
    for (const auto& [code_page, hint] : code_pages) EXPECT_EQ(hintForCodePage(code_page), hint) << code_page;
}

// Short files the detector alone names wrong: each is read in the hinted
// encoding, and without the hint as the detector names it.
TEST(EncodingHint, ShortEastAsianTextIsReadInTheHintedEncoding) {
    const struct {
        std::string_view bytes;
        std::string hint;
        std::string_view text;
    } cases[] = {
        {"\xa8\x43\xb5\xa7\xb0\x4f\xbf\xfd SIZE \xa6\xec", "BIG5", "每筆記錄 SIZE 位"},  // WINDOWS-1252
        {"\xa4\xa4\xa4\xe5", "BIG5", "中文"},
        {"\xb5\x4c\xaa\x6b\xc3\xb1\xa5\x58\xa1\x75%s\xa1\x76\xa4\x6c", "BIG5", "無法簽出「%s」子"},  // none
        {"\xbc\xf2\xcc\xe5\xd6\xd0\xce\xc4", "GBK", "简体中文"},
        // TIS-620, until the detector is given it several times over
        {"\xc4\xfa\xca\xc7\xb7\xf1\xd2\xaa\xca\xb9\xd3\xc3 GTK", "GBK", "您是否要使用 GTK"},
        {"\x8f\x57\x96\xf1\x82\xcc\x73\x74\x79\x70\x65\x82\xf0\x8e\x77", "SHIFT_JIS", "集約のstypeを指"},
        {"\xc7\xd1\xb1\xb9\xbe\xee", "EUC-KR", "한국어"},
    };
    for (const auto& [bytes, hint, text] : cases) {
        SCOPED_TRACE(text);
        const Name unhinted = detectEncoding("sample", bytes, std::nullopt);
        EXPECT_NE(unhinted, hint);
        EXPECT_EQ(detectEncoding("sample", bytes, hint), hint);
        EXPECT_EQ(decoded(bytes, hint), text);
    }
}

// Text in other scripts that is by chance valid in the hinted encoding keeps
// the detector's name: an accented letter taken with the letter after it is an
// uncommon character, or a lone one; Russian and Thai letters read as Chinese
// characters, not all of them common ones.
TEST(EncodingHint, OtherTextKeepsItsName) {
    const std::string_view texts[] = {
        "\xc9\x6c\xe8\x76\x65",                  // Élève
        "\xc4\x72\x67\x65\x72\x20\x6d\x69\x74",  // Ärger mit
        "\x93\x48\x61\x6c\x6c\x6f\x94",          // “Hallo”
        "\xcf\xf0\xe8\xe2\xe5\xf2",              // Привет (WINDOWS-1251)
        "%X%H: \xd0\xc5\xd2\xc5\xcd\xc5\xdd\xc5\xce\xc9",  // перемещени (KOI8-R)
        "\xb5\xd2\xa1\xd2\n\xb7\xd2\xc5\xd2\n\xaa\xd4\xc5\xc5\xd4\xa7",  // Thai (TIS-620)
    };
    for (const std::string_view bytes : texts) {
        const Name unhinted = detectEncoding("sample", bytes, std::nullopt);
        for (const std::string hint : {"BIG5", "GBK", "SHIFT_JIS", "EUC-KR"}) {
            EXPECT_EQ(detectEncoding("sample", bytes, hint), unhinted) << hint << ' ' << bytes;
        }
    }
}

TEST(EncodingHint, ShapeOfEastAsianText) {
    const struct {
        std::string_view bytes;
        std::string_view encoding;
        std::optional<EastAsianShape> shape;  // none: not of the encoding's form
    } cases[] = {
        {"\xa4\xa4\xa4\xe5 ok", "big5", EastAsianShape{2, 2, 1}},
        {"\xf9\xd5\x41\xa4\xa4", "BIG5", EastAsianShape{2, 1, 0}},
        {"\xa4", "BIG5", std::nullopt},                // cut off
        {"\xa4\x20", "BIG5", std::nullopt},            // no trail byte
        {"\x81\x30\x81\x30\xb0\xa1", "GB18030", EastAsianShape{2, 1, 1}},
        {"\x81\x30\x81", "GB18030", std::nullopt},
        {"\xb1\xb1\x41", "GBK", EastAsianShape{1, 1, 0}},
        {"\xb1\x41", "GB18030", EastAsianShape{1, 0, 0}},  // GBK's extension, not GB2312
        {"\xb1\xb1\x82\xa0", "SHIFT_JIS", EastAsianShape{1, 1, 0}},  // half-width kana are single bytes
        {"\xa0", "SHIFT_JIS", std::nullopt},
        {"\xb0\xa1\xca\xa1", "EUC-KR", EastAsianShape{2, 1, 1}},
        {"\xb0\x41", "EUC-KR", std::nullopt},
        {"abc", "WINDOWS-1252", std::nullopt},  // not an encoding known here
    };
    for (const auto& [bytes, encoding, shape] : cases) {
        const std::optional<EastAsianShape> got = eastAsianShape(bytes, encoding);
        ASSERT_EQ(got.has_value(), shape.has_value()) << encoding << ' ' << bytes;
        if (!shape) continue;
        EXPECT_EQ(got->multi_byte, shape->multi_byte) << encoding << ' ' << bytes;
        EXPECT_EQ(got->common, shape->common) << encoding << ' ' << bytes;
        EXPECT_EQ(got->following, shape->following) << encoding << ' ' << bytes;
    }
}

}  // namespace
