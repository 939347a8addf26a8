// Every byte pair of every page the name table maps, read through the
// converter and checked against the encoding's own byte structure; every
// character written, checked to come out as one whole character of it.
#include <cerrno>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/windows/code_pages.h"
#include "engine/converter.h"
#include "engine/file_error.h"
#include "engine/utf8_validation.h"
#include "test_files.h"

namespace {

using Range = std::pair<unsigned, unsigned>;

// How an encoding builds its characters from bytes, as its standard has it.
struct Structure {
    std::vector<Range> leads{};   // bytes that begin a pair
    std::vector<Range> trails{};  // bytes that end one
    std::vector<Range> refused{};  // bytes that begin nothing this system converts
    std::vector<Range> longer{};  // second bytes that make a four-byte character (GB18030)
    bool refuses_jis_x_0212 = false;  // 8F and two bytes (EUC-JP): refused whole


    // Both ends of a range belong to it, and an empty list matches no byte, so a page without
    // leads falls through to the single-byte rules of the probes.
    static bool in(const std::vector<Range>& ranges, unsigned byte) {
        for (const auto& [first, last] : ranges) {
            if (byte >= first && byte <= last) return true;
        }
        return false;
    }
};

// Aliases are listed together because the test passes in whichever name of a page comes first. A
// multi-byte page missing here would be taken as single-byte, and its lead bytes, read alone as
// EINVAL, would be reported as faults.
Structure structureOf(std::string_view name) {
    const auto named = [&](std::initializer_list<std::string_view> names) {
        for (const std::string_view n : names) {
            if (n == name) return true;
        }
        return false;
    };
    // 0x80 and 0xFF stand in neither `leads` nor `refused`: the probe then accepts a refusal or
    // one whole character for them.
    if (named({"BIG5", "CP950"})) return {.leads = {{0x81, 0xFE}}, .trails = {{0x40, 0x7E}, {0xA1, 0xFE}}};
    if (named({"GBK", "GB2312", "EUC-CN", "CP936"})) return {.leads = {{0x81, 0xFE}}, .trails = {{0x40, 0x7E}, {0x80, 0xFE}}};
    if (named({"GB18030"})) {
        return {.leads = {{0x81, 0xFE}}, .trails = {{0x40, 0x7E}, {0x80, 0xFE}}, .longer = {{0x30, 0x39}}};
    }
    // The gap between the lead ranges, 0xA0 to 0xDF, is left to single bytes; 0xB1, for example,
    // is the half-width ｱ.
    if (named({"SHIFT_JIS", "SJIS", "CP932"})) {
        return {.leads = {{0x81, 0x9F}, {0xE0, 0xFC}}, .trails = {{0x40, 0x7E}, {0x80, 0xFC}}};
    }
    if (named({"UHC", "CP949"})) return {.leads = {{0x81, 0xFE}}, .trails = {{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}}};
    if (named({"EUC-KR"})) return {.leads = {{0xA1, 0xFE}}, .trails = {{0xA1, 0xFE}}, .refused = {{0x80, 0xA0}, {0xFF, 0xFF}}};
    // Windows' page has no three-byte JIS X 0212 form: 8F begins nothing it converts.
    if (named({"EUC-JP"})) {
        // 0x8E shares the trail range of the other leads, so a pair such as 8E E0 may be refused
        // but must not be read as two characters.
        return {.leads = {{0x8E, 0x8E}, {0xA1, 0xFE}},
                .trails = {{0xA1, 0xFE}},
                .refused = {{0x8F, 0x8F}, {0xA0, 0xA0}, {0xFF, 0xFF}},
                .refuses_jis_x_0212 = true};
    }
    return {};  // one byte a character
}

// What the converter makes of `bytes` alone: the text before it stopped, how
// many bytes that took, and why it stopped (0 at the end).
struct Reading {
    std::string text;
    std::size_t read = 0;
    int error = 0;
    // Compares text, bytes read and error together, so a probe that expects a refusal also demands
    // that nothing was read or put out.
    bool operator==(const Reading&) const = default;
};

// The converter moves the pointers and lowers the counts as it goes: the text is what lies between
// `out` and `to`, and the bytes read are the size less what is left.
Reading reading(Converter& converter, std::string_view bytes) {
    // One converter serves thousands of probes, so whatever the previous one left unfinished must
    // not reach this one.
    converter.reset();
    const char* in = bytes.data();
    std::size_t in_left = bytes.size();
    // The probes pass in at most three bytes, so running out of room is not expected; if it
    // happened, its error would show up as a fault.
    char out[64];
    char* to = out;
    std::size_t to_left = sizeof out;
    const bool failed = converter.convert(&in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1);
    return {std::string(out, to), bytes.size() - in_left, failed ? errno : 0};
}

// The bytes `text` is written as, or none where the converter stops.
std::optional<std::string> written(Converter& from_utf8, std::string_view text) {
    Reading result = reading(from_utf8, text);
    if (result.error != 0) return std::nullopt;
    // A member of a local is not moved implicitly on return, hence the explicit move.
    return std::move(result.text);
}

// The first character must fill the text: "é" is two bytes and passes, while "éa" is three bytes
// against a length of two and fails.
bool oneCharacter(const std::string& text) {
    const std::optional<char32_t> c = codePointAt(text, 0);
    return c && utf8Length(*c) == text.size();
}

std::string hex(std::string_view bytes) {
    std::string out;
    for (const char byte : bytes) {
        static const char digits[] = "0123456789ABCDEF";
        // Without the cast, a byte such as 0xA4 could be negative where char is signed and index
        // outside `digits`.
        out += digits[static_cast<unsigned char>(byte) >> 4];
        out += digits[static_cast<unsigned char>(byte) & 0xF];
    }
    return out;
}

// The first faults found, and how many there were in all.
class Faults {
public:
    void add(std::string_view bytes, const std::string& what) {
        // Counts before the limit is checked, so the total covers the faults beyond the eighth,
        // whose details are dropped.
        if (++count_ > 8) return;
        // Appended a part at a time: GCC 12 warns of a false overlap in " " + std::string.
        shown_.append(" ").append(hex(bytes)).append(": ").append(what).append(";");
    }
    std::string report() const { return count_ == 0 ? "" : std::to_string(count_) + " faults:" + shown_; }

private:
    std::size_t count_ = 0;
    std::string shown_;
};

std::string describe(const Reading& r) {
    return "read " + std::to_string(r.read) + ", error " + std::to_string(r.error) + ", text " + hex(r.text);
}

// The bytes are read alone first, because the pairs are then judged against those results.
void probeReading(Converter& to_utf8, const Structure& structure, Faults& faults) {
    Reading single[256];
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::string bytes(1, static_cast<char>(byte));
        single[byte] = reading(to_utf8, bytes);
        const Reading& r = single[byte];
        // A lead alone is unfinished (EINVAL), a refused byte is invalid (EILSEQ), and any other
        // byte is either invalid or exactly one character.
        const bool fine = Structure::in(structure.leads, byte)     ? r == Reading{"", 0, EINVAL}
                          : Structure::in(structure.refused, byte) ? r == Reading{"", 0, EILSEQ}
                                                                   : r == Reading{"", 0, EILSEQ} ||
                                                                         (r.read == 1 && r.error == 0 && oneCharacter(r.text));
        if (!fine) faults.add(bytes, describe(r));
    }
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            const Reading r = reading(to_utf8, bytes);
            bool fine = false;
            if (Structure::in(structure.leads, first) && Structure::in(structure.longer, second)) {
                fine = r == Reading{"", 0, EINVAL} || r == Reading{"", 0, EILSEQ};  // a longer character begins
            } else if (Structure::in(structure.leads, first) && Structure::in(structure.trails, second)) {
                // An unassigned pair may be refused, but it must be refused whole: reading its
                // first byte alone is a fault.
                fine = r == Reading{"", 0, EILSEQ} || (r.read == 2 && r.error == 0 && oneCharacter(r.text));
            } else if (Structure::in(structure.leads, first) || single[first].error != 0) {
                // A lead with a second byte that cannot follow it, such as 81 20 in Big5, is
                // invalid rather than unfinished, since more input could not complete it.
                fine = r == Reading{"", 0, EILSEQ};
            } else {
                const Reading& rest = single[second];
                // Two independent bytes must read as the one followed by the other. For 41 81 in
                // Big5 that is "A", one byte read, then EINVAL from the lead left at the end.
                fine = r == Reading{single[first].text + rest.text, 1 + rest.read, rest.error};
            }
            if (!fine) faults.add(bytes, describe(r));
        }
    }
    if (!structure.refuses_jis_x_0212) return;
    for (unsigned pair = 0; pair < 0x10000; ++pair) {
        // The counter's high and low halves become the second and third bytes: 0xA1B2 gives 8F A1
        // B2.
        const std::string bytes{'\x8F', static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
        const Reading r = reading(to_utf8, bytes);
        if (r != Reading{"", 0, EILSEQ}) faults.add(bytes, describe(r));
    }
}

// Covers U+0001 to U+FFFF without the surrogates, which have no well-formed UTF-8.
void probeWriting(Converter& from_utf8, Converter& to_utf8, const Structure& structure, Faults& faults) {
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string text = utf8Of(c);
        const std::optional<std::string> bytes = written(from_utf8, text);
        // A character the page lacks is no fault; the check concerns those that are written.
        if (!bytes) continue;
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>((*bytes)[at]); };
        // Any length other than one or two bytes counts as a fault, and the size is tested before
        // `byte` indexes the string.
        const bool whole = bytes->size() == 1
                               ? !Structure::in(structure.leads, byte(0)) && !Structure::in(structure.refused, byte(0))
                               : bytes->size() == 2 && Structure::in(structure.leads, byte(0)) &&
                                     Structure::in(structure.trails, byte(1));
        // Reading the bytes back must give the same character, which catches a look-alike written
        // in its place.
        if (!whole || reading(to_utf8, *bytes) != Reading{text, bytes->size(), 0}) {
            faults.add(text, "written as " + hex(*bytes));
        }
    }
}

TEST(WindowsCodePageBytes, EveryPairReadsAndEveryCharacterWritesAsTheEncodingBuildsThem) {
    // Keyed by number and `euc_kr` together, so aliases are probed once while names that share a
    // number but differ in the flag are both probed.
    std::set<std::pair<unsigned, bool>> probed;
    std::string skipped;
    for (const std::string_view name : namedCodePages()) {
        const NamedCodePage page = *codePageNamed(name);
        if (!probed.insert({page.number, page.euc_kr}).second) continue;
        SCOPED_TRACE(std::string(name));
        if (isStatefulCodePage(page.number)) {
            skipped.append(" ").append(name).append(" (shift states: a pair alone says nothing of them)");
            continue;
        }
        std::optional<Converter> to_utf8, from_utf8;
        try {
            to_utf8.emplace("probe", std::string(name), "UTF-8");
            from_utf8.emplace("probe", "UTF-8", std::string(name));
        } catch (const FileError&) {
            // A page the converter cannot open is noted and passed over, so the test does not fail
            // on systems without it.
            skipped.append(" ").append(name).append(" (no such page here)");
            continue;
        }
        const Structure structure = structureOf(name);
        Faults reading, writing;
        probeReading(*to_utf8, structure, reading);
        probeWriting(*from_utf8, *to_utf8, structure, writing);
        EXPECT_EQ(reading.report(), "") << "reading";
        EXPECT_EQ(writing.report(), "") << "writing";
    }
    if (!skipped.empty()) std::cout << "not probed:" << skipped << "\n";
}

}  // namespace
