/*
 * Pins down how the text of the list field becomes entries. Splitting keeps blanks and empty
 * entries, and trimming is a separate step. Both tests of white space rest on one fixed set of
 * characters.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/file_list.h"

namespace {

TEST(FileList, SplitsAtAsciiCommasOnlyAndKeepsEveryEntryAsTyped) {
    struct Case {
        const wchar_t* field;
        std::vector<wxString> entries;
    };
    // The number of entries is the number of commas plus one, so an empty field gives one empty
    // entry. Full-width, ideographic and Arabic commas stay inside an entry.
    const Case cases[] = {
        {L"", {L""}},
        {L"a", {L"a"}},
        {L"a,b", {L"a", L"b"}},
        {L",a", {L"", L"a"}},
        {L"a,", {L"a", L""}},
        {L"a,,b", {L"a", L"", L"b"}},
        {L",", {L"", L""}},
        {L" a , a ", {L" a ", L" a "}},
        {L"a\uFF0Cb\u3001c", {L"a\uFF0Cb\u3001c"}},
        {L"a\u060Cb,c", {L"a\u060Cb", L"c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitFileList(c.field), c.entries) << wxString(c.field).utf8_string();
    }
}

TEST(FileList, WhiteSpaceIsExactlyTheGivenSet) {
    const std::set<unsigned> white_space = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,   0x1E,
                                            0x1F,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002,
                                            0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
                                            0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (unsigned c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not characters of their own.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // ASSERT stops at the first wrong character rather than reporting up to a million.
        ASSERT_EQ(isWhiteSpace(wxUniChar(c)), white_space.count(c) == 1) << std::hex << c;
    }
}

TEST(FileList, TrimmingRemovesWhiteSpaceAtBothEndsOnly) {
    struct Case {
        const wchar_t* entry;
        const wchar_t* trimmed;
    };
    // Zero-width U+200B and U+FEFF are not in the set above, so they stay even at the ends.
    const Case cases[] = {
        {L"", L""},
        {L" \t\u3000\u00A0 ", L""},
        {L"\u3000a b\u00A0", L"a b"},
        {L"\r\n a.txt \u2028\u205F", L"a.txt"},
        {L"\u200Ba\u200B", L"\u200Ba\u200B"},
        {L"\uFEFFa", L"\uFEFFa"},
        {L" a\u3000b ", L"a\u3000b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimEntry(c.entry), wxString(c.trimmed)) << wxString(c.entry).utf8_string();
    }
}

}  // namespace
