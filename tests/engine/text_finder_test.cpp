/*
 * Checks TextFinder and findByte by position, with std::string_view::find as the reference for the
 * generated texts. A table covers chosen edges, two exhaustive loops cover short texts from every
 * start, and one long text covers repeated partial matches.
 */
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/text_finder.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(TextFinder, FindsWhatStringFindFinds) {
    struct Case {
        const char* name;
        std::string text;
        std::string search;
        std::size_t from;
        std::size_t expected;
    };
    // Longer than two sixteen-byte blocks, with eight bytes over, so a match placed after it lies
    // beyond the first full blocks.
    const std::string a40(40, 'a');
    // Positions are counted from the start of the text, whatever `from` is. In "xax" + a40 + "xbx"
    // the match is at 3 + 40 = 43; 20 + 3 letters a before a b put "aab" at 21.
    const Case cases[] = {
        {"empty text", "", "x", 0, npos},
        {"text shorter than the search text", "ab", "abc", 0, npos},
        {"from past the end", "abc", "c", 4, npos},
        {"from at the end", "abc", "c", 3, npos},
        {"the whole text", "abc", "abc", 0, 0},
        {"at the last byte", a40 + "x", "x", 0, 40},
        {"one byte before a sixteen-byte block ends", std::string(15, 'a') + "x" + a40, "x", 0, 15},
        {"first of a block", std::string(16, 'a') + "x" + a40, "x", 0, 16},
        {"across two blocks", std::string(14, 'a') + "xyz" + a40, "xyz", 0, 14},
        {"first and last bytes alike, middle not", "xax" + a40 + "xbx", "xbx", 0, 43},
        {"a later occurrence after from", "x" + a40 + "x", "x", 1, 41},
        {"from on an occurrence", a40 + "xy" + a40, "xy", 40, 40},
        {"the earliest of overlapping ones", std::string(20, 'a') + "aaab", "aab", 0, 21},
        {"bytes above 0x7F", a40 + "\xE5\x8A\x9F\n", "\xE5\x8A\x9F", 0, 40},
        {"a search text longer than a block", a40 + "0123456789abcdefghij" + a40, "0123456789abcdefghij", 3, 40},
        {"none", a40 + a40, "b", 0, npos},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(TextFinder(test.search).find(test.text, test.from), test.expected);
    }
}

// Texts of 0 to 40 bytes over a two-letter alphabet, from the bits of a
// counter, searched from every position, against std::string_view::find.
TEST(TextFinder, AgreesWithStringFindOnEveryStartOfManyTexts) {
    const std::string searches[] = {"a", "b", "ab", "ba", "aab", "bab", "abba", "aaaab", "babbaabab"};
    for (std::uint64_t counter = 0; counter < 4000; ++counter) {
        // Unsigned overflow wraps, so every run makes the same texts: counter 1 gives "b" and
        // counter 2 gives "ab".
        const std::uint64_t bits = counter * 0x9E3779B97F4A7C15u;
        std::string text;
        for (std::size_t i = 0; i < counter % 41; ++i) text += (bits >> i & 1) ? 'b' : 'a';
        for (const std::string& search : searches) {
            // One finder serves every start, so an answer must not depend on the calls before it.
            const TextFinder finder(search);
            for (std::size_t from = 0; from <= text.size(); ++from) {
                ASSERT_EQ(finder.find(text, from), std::string_view(text).find(search, from))
                    << text << " / " << search << " from " << from;
            }
        }
    }
}

// Near-misses at every position: the first and last bytes match, the middle
// does not, until an occurrence far on.
TEST(TextFinder, FindsAnOccurrenceAfterManyNearMisses) {
    const std::string search = std::string(200, 'a') + "b" + "a";
    // The only b stands at 1,000,200 and the search text needs one 200 bytes after its start, so
    // 1,000,000 is the one match and a search from the next byte finds none.
    const std::string text = std::string(1'000'000, 'a') + search + "aaa";
    EXPECT_EQ(TextFinder(search).find(text, 0), 1'000'000u);
    EXPECT_EQ(TextFinder(search).find(text, 1'000'001), npos);
}

// Each byte a text can hold, NUL and LF among them, alone in texts of 0 to
// 40 bytes at each place, and from every start.
TEST(FindByte, AgreesWithStringFindAtEveryPlaceAndStart) {
    for (const char byte : {'\0', '\n', '\r', 'x', '\xFF'}) {
        for (std::size_t size = 0; size <= 40; ++size) {
            // The last round, with place equal to size, leaves the byte out, so npos is expected
            // from every start.
            for (std::size_t place = 0; place <= size; ++place) {
                std::string text(size, '.');
                if (place < size) text[place] = byte;
                // Goes one past the end, where the reference gives npos rather than failing.
                for (std::size_t from = 0; from <= size + 1; ++from) {
                    ASSERT_EQ(findByte(text, byte, from), std::string_view(text).find(byte, from))
                        << "size " << size << ", place " << place << ", from " << from;
                }
            }
        }
    }
}

}  // namespace
