/*
 * Checks replaceInLines, which edits a LineList in place and returns how many occurrences it
 * replaced and which lines held them. Table rows are joined into one text, split again by
 * LineList, put through the replacement and compared element by element. A dropped line stays in
 * the list as an empty element, so the lines after it keep their index and number. Further tests
 * run a second replacement on a list already changed, and search one very long line for a text
 * that almost matches everywhere.
 */
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_turn.h"

namespace {

// A string of its own, because a hex escape takes every hex digit after it: "\x1Ac" would be read
// as one escape, not as this byte and a 'c'.
const std::string sub = "\x1A";

std::vector<std::string> elements(const LineList& lines) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < lines.size(); ++i) result.emplace_back(lines[i]);
    return result;
}

// A changed line is dropped when, spaces aside, a single LF is all that is left of it: " \n" and
// "\n " go, "\t\n", "\n\n" and "  " without LF stay. A line without a match stays even if blank.
TEST(ReplaceInLines, ReplacesCountsNumbersAndDropsAsTheTableSays) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string search;
        std::string replacement;
        // One entry for each input line, with "" where the line was dropped or left empty.
        std::vector<std::string> expected;
        // Counts occurrences, not lines, so it can exceed the size of line_number.
        std::uint64_t count;
        // Counted from 1, as decimal text in ascending order, each line once.
        std::vector<std::string> line_number;
    };
    const Case cases[] = {
        {"the worked example",
         {"ab" + sub + "c\n", sub + sub + "\n", "  \n", " " + sub + " \n", "\t" + sub + "\n", sub},
         sub, "",
         {"abc\n", "", "  \n", "", "\t\n", ""},
         6, {"1", "2", "4", "5", "6"}},
        {"empty list", {}, sub, "", {}, 0, {}},
        {"nothing found leaves every line", {"a\n", "  \n", "\n", "b"}, sub, "", {"a\n", "  \n", "\n", "b"}, 0, {}},
        {"three on one line count three, number it once", {"x\n", "a" + sub + "b" + sub + sub + "\n"}, sub, "-",
         {"x\n", "a-b--\n"}, 3, {"2"}},
        {"no overlap, aaa", {"aaa\n"}, "aa", "X", {"Xa\n"}, 1, {"1"}},
        {"no overlap, aaaa", {"aaaa\n"}, "aa", "X", {"XX\n"}, 2, {"1"}},
        {"the replacement is not searched again", {"aa\n"}, "a", "ab", {"abab\n"}, 2, {"1"}},
        {"a new occurrence made by deleting stays", {"aabb\n"}, "ab", "", {"ab\n"}, 1, {"1"}},
        {"a replacement equal to the search text still counts", {"a a\n", "b\n", "a"}, "a", "a",
         {"a a\n", "b\n", "a"}, 3, {"1", "3"}},
        {"a single blank replacement is dropped", {"X\n", "Y\n"}, "X", " ", {"", "Y\n"}, 1, {"1"}},
        {"blanks on both sides of the LF are dropped", {" b\n"}, "b\n", "\n ", {""}, 1, {"1"}},
        {"tab, U+00A0 and U+3000 are no blanks",
         {sub + "\t\n", sub + "\xC2\xA0\n", " " + sub + "\xE3\x80\x80 \n"}, sub, "",
         {"\t\n", "\xC2\xA0\n", " \xE3\x80\x80 \n"}, 3, {"1", "2", "3"}},
        {"two LFs are not one character", {sub + "\n"}, sub, "\n", {"\n\n"}, 1, {"1"}},
        {"a blank search text drops blank lines but not empty ones", {"  \n", "\n", "a b\n", " \n"}, " ", "",
         {"", "\n", "ab\n", ""}, 4, {"1", "3", "4"}},
        {"a last line without LF left empty", {"a\n", sub}, sub, "", {"a\n", ""}, 1, {"2"}},
        {"a last line without LF left blank keeps its blanks", {"a\n", " " + sub + " "}, sub, "",
         {"a\n", "  "}, 1, {"2"}},
        {"emptied lines keep their numbers", {"a\n", sub + "\n", "b" + sub + "\n", sub + "\n"}, sub, "",
         {"a\n", "", "b\n", ""}, 3, {"2", "3", "4"}},
        {"a search text with CR never matches", {"a\n", "b"}, "a\r", "", {"a\n", "b"}, 0, {}},
        {"a search text ending in LF joins the lines", {"ab\n", "b\n", "cd\n"}, "b\n", "", {"a", "", "cd\n"}, 2,
         {"1", "2"}},
        {"a search text with an inner LF never matches", {"ab\n", "cd\n"}, "b\nc", "", {"ab\n", "cd\n"}, 0, {}},
        {"numbers past nine", {"\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n", sub + "\n", "\n", "x" + sub},
         sub, "", {"\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n", "", "\n", "x"}, 2, {"10", "12"}},
        {"multi-byte text", {"許功蓋\n", "功功\n"}, "功", "工夫", {"許工夫蓋\n", "工夫工夫\n"}, 3, {"1", "2"}},
        {"an empty search text finds nothing", {"ab\n"}, "", "x", {"ab\n"}, 0, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::string text;
        for (const std::string& line : test.lines) text += line;
        LineList lines(text);
        // Only the last entry of a row may lack its LF, or the split would not give the row back.
        ASSERT_EQ(elements(lines), test.lines);
        std::vector<const char*> storage;
        // Taken before the replacement, to compare addresses afterwards and not just text.
        for (std::size_t i = 0; i < lines.size(); ++i) storage.push_back(lines[i].data());

        const LineReplacement result = replaceInLines(lines, test.search, test.replacement);

        EXPECT_EQ(elements(lines), test.expected);
        EXPECT_EQ(result.count, test.count);
        EXPECT_EQ(result.line_number, test.line_number);
        // An untouched line keeps its very storage: it was never replaced.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Index i is line i + 1. Dropped lines are listed too, so they are exempt from the
            // address check.
            if (std::find(result.line_number.begin(), result.line_number.end(), std::to_string(i + 1)) ==
                result.line_number.end()) {
                EXPECT_EQ(lines[i].data(), storage[i]) << "line " << i + 1;
            }
        }
    }
}

// A list that a first replacement has changed: replaced and emptied lines
// break the runs of lines that lie side by side in storage.
TEST(ReplaceInLines, SecondReplacementSeesTheFirstOnesLines) {
    struct Case {
        const char* name;
        std::string first_search, first_replacement, search, replacement;
        std::vector<std::string> expected;
        // From the second replacement alone; a line that only the first one changed is not listed.
        std::vector<std::string> line_number;
    };
    const std::string text = "ab\nxb\nb\nqq\nb\ncb";
    const Case cases[] = {
        {"in replaced, untouched and emptied lines' neighbours", "q", "", "b", "",
         {"a\n", "x\n", "", "", "", "c"}, {"1", "2", "3", "5", "6"}},
        {"only in a replaced line", "x", "Y", "Yb", "z", {"ab\n", "z\n", "b\n", "qq\n", "b\n", "cb"}, {"2"}},
        {"an inner LF that the first replacement brought", "x", "q\n", "q\nb", "-",
         {"ab\n", "-\n", "b\n", "qq\n", "b\n", "cb"}, {"2"}},
        {"an LF at the end, across the runs", "x", "", "b\n", "", {"a", "", "", "qq\n", "", "cb"},
         {"1", "2", "3", "5"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LineList lines(text);
        replaceInLines(lines, test.first_search, test.first_replacement);
        const LineReplacement result = replaceInLines(lines, test.search, test.replacement);
        EXPECT_EQ(elements(lines), test.expected);
        EXPECT_EQ(result.line_number, test.line_number);
    }
}

// Naive rescanning costs some 10^13 comparisons here, hours on any machine:
// such a search ends by the test's time limit, a linear one in milliseconds.
TEST(ReplaceInLines, LongSearchTextOnALongLineOfNearMissesStaysLinear) {
    LineList lines(std::string(10'000'000, 'a') + "\n");
    // At nearly every start a million bytes agree before the final 'b' fails.
    const std::string search = std::string(1'000'000, 'a') + "b";
    const LineReplacement result = replaceInLines(lines, search, "");
    EXPECT_EQ(result.count, 0u);
    EXPECT_TRUE(result.line_number.empty());
}

}  // namespace
