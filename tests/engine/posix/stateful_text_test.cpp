// Stateful text cut between any two units that the scanner reads, each part
// with the prefix of the state where it starts, decodes as the whole does.
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/stateful_text.h"

namespace {

// Holds one of two outcomes: `output` is set and `error` stays 0, or `output` is empty and `error`
// has the errno of the call that failed. An empty string in `output` is still a success.
struct Iconv {
    std::optional<std::string> output;  // none when iconv stopped
    int error = 0;
};

// `input` through a fresh iconv descriptor, with its final flush.
Iconv iconvAll(const char* to, const char* from, std::string input) {
    // iconv_open takes the target encoding first, then the source, the order of this function's
    // own parameters.
    const iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " to " << to;
    // Four bytes for each input byte, and 16 more so that even an empty input leaves room for the
    // escape sequences of the flush. A buffer too small would end in E2BIG and look like text that
    // cannot be converted.
    std::string out(input.size() * 4 + 16, '\0');
    // iconv moves this pointer along and wants it non-const, hence the parameter taken by value.
    char* in = input.data();
    std::size_t in_left = input.size();
    char* put = out.data();
    std::size_t put_left = out.size();
    Iconv result;
    // The flush runs only if the conversion went through. It writes what returns the output to its
    // initial state, such as ESC ( B for ISO-2022-JP. Input that ends within a character fails the
    // first call, so a bad cut gives no output rather than a shorter text.
    if (iconv(cd, &in, &in_left, &put, &put_left) == static_cast<std::size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &put, &put_left) == static_cast<std::size_t>(-1)) {
        // Read before iconv_close, which may change errno.
        result.error = errno;
    } else {
        out.resize(out.size() - put_left);
        result.output = out;
    }
    iconv_close(cd);
    return result;
}

std::string repeated(std::string_view piece, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) all.append(piece);
    return all;
}

// GB2312 (EUC-CN) text written as HZ: its pairs, without their high bits,
// between ~{ and ~}, each line back in ASCII by its end.
std::string hzOf(std::string_view euc) {
    std::string hz;
    bool gb = false;
    for (std::size_t at = 0; at < euc.size(); ++at) {
        const auto byte = static_cast<unsigned char>(euc[at]);
        // The mode changes just where the high bit does, so a run of pairs shares one ~{ and any
        // ASCII byte, line ends included, closes it first.
        if ((byte >= 0x80) != gb) {
            hz += gb ? "~}" : "~{";
            gb = !gb;
        }
        if (gb) {
            hz += static_cast<char>(byte & 0x7F);
            // Takes the second byte of the pair here, so the loop's own test sees lead bytes only.
            hz += static_cast<char>(euc[++at] & 0x7F);
        } else {
            // A tilde opens every HZ escape, so a literal one is doubled.
            hz += byte == '~' ? "~~" : std::string(1, static_cast<char>(byte));
        }
    }
    if (gb) hz += "~}";
    return hz;
}

// HZ back to EUC-CN; glibc has no HZ of its own.
std::optional<std::string> eucOfHz(std::string_view hz) {
    std::string euc;
    bool gb = false;
    for (std::size_t at = 0; at < hz.size(); ++at) {
        if (hz[at] == '~') {
            if (++at == hz.size()) return std::nullopt;
            if (hz[at] == '{' || hz[at] == '}') gb = hz[at] == '{';
            else if (hz[at] == '~') euc += '~';
            else if (hz[at] != '\n') return std::nullopt;
        } else if (gb && hz[at] > 0x20) {
            if (at + 1 == hz.size()) return std::nullopt;
            euc += static_cast<char>(hz[at] | 0x80);
            euc += static_cast<char>(hz[++at] | 0x80);
        } else {
            // Blanks and line ends met in GB mode also pass through here and leave the mode on;
            // hzOf closes it before them.
            euc += hz[at];
        }
    }
    return euc;
}

// For HZ the name only labels the test, since the conversion goes through GB2312 and the two
// functions above.
struct EncodingCase {
    const char* name;  // glibc's
    StatefulEncoding encoding;
    std::string text;  // in UTF-8
};

// Every character of the text must exist in the encoding, as the result is dereferenced without a
// check.
std::string encoded(const EncodingCase& c) {
    if (c.encoding == StatefulEncoding::hz) return hzOf(*iconvAll("GB2312", "UTF-8", c.text).output);
    return *iconvAll(c.name, "UTF-8", c.text).output;
}

std::optional<std::string> decoded(const EncodingCase& c, const std::string& bytes) {
    if (c.encoding != StatefulEncoding::hz) return iconvAll("UTF-8", c.name, bytes).output;
    const std::optional<std::string> euc = eucOfHz(bytes);
    return euc ? iconvAll("UTF-8", "GB2312", *euc).output : std::nullopt;
}

// Lines in ASCII, in the language's own script and mixed; a line of a few
// thousand characters without ASCII; a last line without a line end.
const EncodingCase encodings[] = {
    {"ISO-2022-JP", StatefulEncoding::iso2022_jp,
     "plain ASCII line\n日本語のテキストです。\n" + repeated("漢字ひらがなカタカナ", 400) +
         "\n混在 mixed 行 ~ 123\n最後の行"},
    {"ISO-2022-KR", StatefulEncoding::iso2022_kr,
     "plain ASCII line\n한국어 텍스트입니다.\n" + repeated("대한민국의글자", 500) + "\n혼합 mixed 줄 123\n마지막 줄"},
    {"ISO-2022-CN", StatefulEncoding::iso2022_cn,
     // glibc's own ISO-2022-CN misreads a change of set while shifted out:
     // the sets change here only between words.
     "plain ASCII line\n中文文本。\n" + repeated("简体中文汉字", 600) + "\n體 乂 mixed 奼 123\n混合 mixed 行 123\n最后一行"},
    {"HZ", StatefulEncoding::hz,
     "plain ASCII line ~\n中文文本。\n" + repeated("简体中文字符", 600) + "\n混合 mixed 行 ~ 123\n最后一行"},
};

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// struct.
void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class StatefulTextCut : public testing::TestWithParam<EncodingCase> {};

TEST_P(StatefulTextCut, EveryPartDecodesWithItsPrefixAsTheWholeDoes) {
    const EncodingCase& c = GetParam();
    const std::string bytes = encoded(c);
    // The whole text must survive the round trip first, or a failure of a part would say nothing
    // about the cut. Comparing inside ASSERT_TRUE keeps these long texts out of the failure
    // message.
    ASSERT_TRUE(decoded(c, bytes) == std::optional<std::string>(c.text));
    // Where each unit starts, and the prefix of the state there.
    std::vector<std::size_t> starts;
    std::vector<std::string> prefixes;
    StatefulScanner scanner(c.encoding);
    for (std::size_t at = 0; at < bytes.size();) {
        starts.push_back(at);
        // Must come before next(), which moves the scanner on to the state after the unit.
        prefixes.push_back(scanner.prefix());
        const StatefulUnit unit = scanner.next(std::string_view(bytes).substr(at));
        ASSERT_TRUE(unit.kind == StatefulUnit::Kind::text || unit.kind == StatefulUnit::Kind::shift) << "at " << at;
        at += unit.length;
    }
    // The end of the text closes the last unit, so `starts` has one entry more than `prefixes`.
    starts.push_back(bytes.size());
    for (const std::size_t units : {1, 2, 3, 7, 100}) {
        SCOPED_TRACE(units);
        std::string joined;
        for (std::size_t first = 0; first + 1 < starts.size(); first += units) {
            // The last part may be shorter. With 10 units in parts of 7, the parts run from unit 0
            // to 7 and from 7 to 10, the second end held back from 14.
            const std::size_t end = starts[std::min(first + units, starts.size() - 1)];
            const std::string part = prefixes[first] + bytes.substr(starts[first], end - starts[first]);
            const std::optional<std::string> text = decoded(c, part);
            // Asks whether decoding succeeded, not whether it gave characters: a part made of a
            // shift alone decodes to an empty string.
            ASSERT_TRUE(text) << "part at " << starts[first];
            joined += *text;
        }
        EXPECT_TRUE(joined == c.text) << "sizes " << joined.size() << " and " << c.text.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Encodings, StatefulTextCut, testing::ValuesIn(encodings), [](const auto& info) {
    std::string name = info.param.name;
    // Test names may hold only letters, digits and underscores, so ISO-2022-JP becomes
    // ISO_2022_JP. The cast keeps a negative char out of isalnum.
    for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST(StatefulScanner, CutOrForeignBytesAtTheEndStopTheScan) {
    using Kind = StatefulUnit::Kind;
    const struct {
        const char* name;
        StatefulEncoding encoding;
        std::string bytes;
        // `unfinished` where more bytes could complete the sequence, `invalid` where none could:
        // half a pair at the end is the former, half a pair followed by a line end the latter.
        Kind last;
    } cases[] = {
        {"JP: ESC alone", StatefulEncoding::iso2022_jp, "ab\x1B", Kind::unfinished},
        {"JP: ESC $", StatefulEncoding::iso2022_jp, "ab\x1B$", Kind::unfinished},
        {"JP: ESC $ (", StatefulEncoding::iso2022_jp, "ab\x1B$(", Kind::unfinished},
        {"JP: half a pair", StatefulEncoding::iso2022_jp, "\x1B$B$\"$", Kind::unfinished},
        {"JP: pair cut by a line end", StatefulEncoding::iso2022_jp, "\x1B$B$\n", Kind::invalid},
        {"JP: ESC and no final byte", StatefulEncoding::iso2022_jp, "\x1B$\xA4", Kind::invalid},
        {"KR: half a pair", StatefulEncoding::iso2022_kr, "\x1B$)C\x0E\x47", Kind::unfinished},
        {"CN: half a pair", StatefulEncoding::iso2022_cn, "\x1B$)A\x0E\x56", Kind::unfinished},
        {"CN: single shift cut", StatefulEncoding::iso2022_cn, "\x1B$*H\x1BN\x21", Kind::unfinished},
        {"CN: single shift of nothing", StatefulEncoding::iso2022_cn, "\x1BN\x21\x21", Kind::invalid},
        {"HZ: tilde alone", StatefulEncoding::hz, "ab~", Kind::unfinished},
        {"HZ: half a pair", StatefulEncoding::hz, "~{VPV", Kind::unfinished},
        {"HZ: tilde and a letter", StatefulEncoding::hz, "~a", Kind::invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StatefulScanner scanner(c.encoding);
        std::string_view rest = c.bytes;
        StatefulUnit unit{Kind::text};
        while (!rest.empty()) {
            unit = scanner.next(rest);
            // Leaves before the bytes are removed, so `rest` still begins with the sequence that
            // stopped the scan.
            if (unit.kind != Kind::text && unit.kind != Kind::shift) break;
            rest.remove_prefix(unit.length);
        }
        EXPECT_EQ(unit.kind, c.last);
        EXPECT_FALSE(rest.empty());
    }
}

// EINVAL is iconv's error for input that ends within a sequence, as against EILSEQ for a wrong
// one, so it backs the `unfinished` expected above.
TEST(StatefulScanner, CutSequencesAreUnfinishedForIconvToo) {
    for (const auto& [name, bytes] : {std::pair{"ISO-2022-JP", "\x1B$B$\"\x1B$"}, std::pair{"ISO-2022-JP", "\x1B$B$"},
                                      std::pair{"ISO-2022-KR", "\x1B$)C\x0E\x47"}, std::pair{"ISO-2022-CN", "\x1B$)A\x0E\x56"}}) {
        SCOPED_TRACE(bytes);
        const iconv_t cd = iconv_open("UTF-8", name);
        // Built from a C string, so a case cannot contain a zero byte.
        std::string input = bytes;
        char out[64];
        char* in = input.data();
        std::size_t in_left = input.size();
        char* put = out;
        std::size_t put_left = sizeof out;
        EXPECT_EQ(iconv(cd, &in, &in_left, &put, &put_left), static_cast<std::size_t>(-1));
        EXPECT_EQ(errno, EINVAL);
        iconv_close(cd);
    }
}

TEST(StatefulText, SameTextWhateverShiftsCarryNoCharacter) {
    const struct {
        const char* name;
        StatefulEncoding encoding;
        std::string a;
        std::string b;
        // True where only the shifts differ. The set counts as well as the bytes: 5C is a yen sign
        // after ESC ( J and a backslash in ASCII. A cut sequence left at the end also makes a
        // difference.
        bool same;
    } cases[] = {
        {"return to ASCII at the end", StatefulEncoding::iso2022_jp, "\x1B$B$\"", "\x1B$B$\"\x1B(B", true},
        {"repeated designation", StatefulEncoding::iso2022_jp, "\x1B$B$\"\x1B$B$\"", "\x1B$B$\"$\"\x1B(B", true},
        {"line end in either state", StatefulEncoding::iso2022_jp, "\x1B$B$\"\n", "\x1B$B$\"\x1B(B\n", true},
        {"header at each start", StatefulEncoding::iso2022_kr, "\x0E\x47\x51\x0F", "\x1B$)C\x0E\x47\x51\x0F", true},
        {"HZ back to ASCII", StatefulEncoding::hz, "~{VP", "~{VP~}", true},
        {"other character", StatefulEncoding::iso2022_jp, "\x1B$B$\"", "\x1B$B$$\x1B(B", false},
        {"same bytes in another set", StatefulEncoding::iso2022_jp, "\x1B(J\\", "\\", false},
        {"same bytes in another set", StatefulEncoding::iso2022_jp, "\x1B$@$\"", "\x1B$B$\"", false},
        {"shifted and not", StatefulEncoding::iso2022_kr, "\x0E\x47\x51\x0F", "\x47\x51", false},
        {"character lost", StatefulEncoding::iso2022_cn, "\x1B$)A\x0EVPND\x0F", "\x1B$)A\x0EVP\x0F", false},
        {"cut sequence", StatefulEncoding::iso2022_jp, "\x1B$B$\"\x1B", "\x1B$B$\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameStatefulText(c.encoding, c.a, c.b), c.same);
        // The answer must not depend on which text comes first, so each case runs in both orders.
        EXPECT_EQ(sameStatefulText(c.encoding, c.b, c.a), c.same);
    }
}

}  // namespace
