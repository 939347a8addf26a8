#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/converter.h"
#include "engine/east_asian_text.h"
#include "engine/encoding_detection.h"
#include "engine/encoding_hint.h"
#include "engine/frequent_characters.h"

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
        // Central European pages, named for frequent characters only
        {"PackageKit \xa5\x44\xb1\xb1", "BIG5", "PackageKit 主控"},
        {"\x8f\x64\x95\xa1\x82\xb7\x82\xe9\x41\x66\x66\x46\x69\x6c\x65", "SHIFT_JIS", "重複するAffFile"},
        // WINDOWS-1258, for text with one character that is not among the most frequent
        {"\xb1\xf9\xb5\xba\xd3\xef\xa3\xa8Macintosh\xa3\xac\xb4\xab\xcd\xb3\xa3\xa9\n\xd2\xc1\xb2\xa9\xd3\xef",
         "GBK", "冰岛语（Macintosh，传统）\n伊博语"},
        // Korean words between spaces, named as Chinese
        {"\xc0\xdf\xb8\xf8\xb5\xc8 \xc0\xc7\xc1\xb8\xbc\xba %d\n\xc0\xdf\xb8\xf8\xb5\xc8 ", "EUC-KR",
         "잘못된 의존성 %d\n잘못된 "},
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
// characters, not all of them common ones; Polish letters read as common Big5
// characters, but none of the frequent ones.
TEST(EncodingHint, OtherTextKeepsItsName) {
    const std::string_view texts[] = {
        "\xc9\x6c\xe8\x76\x65",                  // Élève
        "\xc4\x72\x67\x65\x72\x20\x6d\x69\x74",  // Ärger mit
        "\x93\x48\x61\x6c\x6c\x6f\x94",          // “Hallo”
        "\xcf\xf0\xe8\xe2\xe5\xf2",              // Привет (WINDOWS-1251)
        "%X%H: \xd0\xc5\xd2\xc5\xcd\xc5\xdd\xc5\xce\xc9",  // перемещени (KOI8-R)
        "\xb5\xd2\xa1\xd2\n\xb7\xd2\xc5\xd2\n\xaa\xd4\xc5\xc5\xd4\xa7",  // Thai (TIS-620)
        "&W\xb3\x61\xb6\x63iwo\xb6\x63i",  // &Właściwości (ISO-8859-2)
    };
    for (const std::string_view bytes : texts) {
        const Name unhinted = detectEncoding("sample", bytes, std::nullopt);
        for (const std::string hint : {"BIG5", "GBK", "SHIFT_JIS", "EUC-KR"}) {
            EXPECT_EQ(detectEncoding("sample", bytes, hint), unhinted) << hint << ' ' << bytes;
        }
    }
}

TEST(EncodingHint, ShapeOfEastAsianText) {
    struct Counts {
        std::size_t multi_byte, common, frequent, following, spaced;
    };
    const struct {
        std::string_view bytes;
        std::string_view encoding;
        std::optional<Counts> counts;  // none: not of the encoding's form
    } cases[] = {
        {"\xa4\xa4\xa4\xe5 ok", "big5", Counts{2, 2, 2, 1, 0}},
        {"\xf9\xd5\x41\xa4\xa4", "BIG5", Counts{2, 1, 1, 0, 0}},
        {"\xb3\x61\xb6\x63", "BIG5", Counts{2, 2, 0, 1, 0}},  // Polish "ła", "śc": common, not frequent
        {"\xa4", "BIG5", std::nullopt},                // cut off
        {"\xa4\x20", "BIG5", std::nullopt},            // no trail byte
        {"\x81\x30\x81\x30\xb5\xc4", "GB18030", Counts{2, 1, 1, 1, 0}},
        {"\x81\x30\x81", "GB18030", std::nullopt},
        {"\xb1\xb1\x41", "GBK", Counts{1, 1, 1, 0, 0}},
        {"\xb1\x41", "GB18030", Counts{1, 0, 0, 0, 0}},  // GBK's extension, not GB2312
        {"\xb1\xb1\x82\xa0", "SHIFT_JIS", Counts{1, 1, 1, 0, 0}},  // half-width kana are single bytes
        {"\xa0", "SHIFT_JIS", std::nullopt},
        {"\xb0\xa1\xca\xa1", "EUC-KR", Counts{2, 1, 1, 1, 0}},  // 가, then a Hanja
        {"\xc7\xd1 \xb1\xb9", "EUC-KR", Counts{2, 2, 2, 0, 1}},  // 한 국: Hangul between spaces
        {"\xb0\x41", "EUC-KR", std::nullopt},
        {"abc", "WINDOWS-1252", std::nullopt},  // not an encoding known here
    };
    for (const auto& [bytes, encoding, counts] : cases) {
        SCOPED_TRACE(testing::Message() << encoding << ' ' << bytes);
        const std::optional<EastAsianShape> got = eastAsianShape(bytes, encoding);
        ASSERT_EQ(got.has_value(), counts.has_value());
        if (!counts) continue;
        EXPECT_EQ(got->multi_byte, counts->multi_byte);
        EXPECT_EQ(got->common, counts->common);
        EXPECT_EQ(got->frequent, counts->frequent);
        EXPECT_EQ(got->following, counts->following);
        EXPECT_EQ(got->spaced, counts->spaced);
    }
}

// The tables hold the characters of everyday text and leave out the rare
// ones, in each encoding's own bytes.
TEST(EncodingHint, FrequentCharacters) {
    const struct {
        FrequentTable table;
        unsigned char lead, trail;
        bool frequent;
    } cases[] = {
        {FrequentTable::big5, 0xaa, 0xba, true},       // 的
        {FrequentTable::big5, 0xa1, 0x41, true},       // ，
        {FrequentTable::big5, 0xb3, 0x61, false},      // 豉
        {FrequentTable::big5, 0xf9, 0xd5, false},      // beyond the second level
        {FrequentTable::gbk, 0xb5, 0xc4, true},        // 的
        {FrequentTable::gbk, 0xa3, 0xac, true},        // ，
        {FrequentTable::gbk, 0xd8, 0xa2, false},       // 丌, second level
        {FrequentTable::shift_jis, 0x82, 0xcc, true},  // の
        {FrequentTable::shift_jis, 0x93, 0xfa, true},  // 日
        {FrequentTable::shift_jis, 0xe0, 0x40, false},  // 漾, second level
        {FrequentTable::euc_kr, 0xc7, 0xd1, true},     // 한
        {FrequentTable::euc_kr, 0xca, 0xa1, false},    // 伽, a Hanja
        {FrequentTable::euc_kr, 0x41, 0xa1, false},    // not a lead byte
        {FrequentTable::gbk, 0xb5, 0xff, false},       // not a trail byte
    };
    for (const auto& [table, lead, trail, frequent] : cases) {
        EXPECT_EQ(isFrequentCharacter(table, lead, trail), frequent)
            << static_cast<int>(table) << ' ' << std::hex << int{lead} << int{trail};
    }
}

}  // namespace
