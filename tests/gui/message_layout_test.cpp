#include <gtest/gtest.h>

#include "app/message_layout.h"

namespace {

wxString repeated(const wxString& text, int times) {
    wxString result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

TEST(MessageLayout, CountsWrappedLinesWithWideCharactersTakingTwoColumns) {
    struct Case {
        wxString message;
        std::size_t lines;
    };
    const Case cases[] = {
        {L"", 1},
        {repeated(L"a", 60), 1},
        {repeated(L"a", 61), 2},
        {repeated(L"中", 30), 1},
        {repeated(L"中", 31), 2},
        {repeated(L"a", 59) + L"中", 2},  // the wide one does not fit in the last column
        {L"a\nb\n", 3},
        {repeated(L"a\n", 10), 11},
        {repeated(L"a", 600), 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrappedLineCount(c.message, message_box_columns, 1000), c.lines) << c.message.utf8_string();
    }
    // Counting stops once past the limit: a text of any length costs little.
    EXPECT_EQ(wrappedLineCount(repeated(L"a\n", 1000), 60, 5), 6u);
}

// The box fits while its lines take at most half the display's height.
TEST(MessageLayout, FitsTheSystemBoxUpToHalfTheDisplayHeight) {
    const int display_height = 1200;
    const int line_height = 20;  // 30 lines in half the display
    EXPECT_TRUE(fitsMessageBox(repeated(L"x\n", 29) + L"x", display_height, line_height));
    EXPECT_FALSE(fitsMessageBox(repeated(L"x\n", 30) + L"x", display_height, line_height));
    EXPECT_TRUE(fitsMessageBox(repeated(L"1 ", 900), display_height, line_height));   // 30 lines of 60
    EXPECT_FALSE(fitsMessageBox(repeated(L"1 ", 901), display_height, line_height));  // one more column
    EXPECT_TRUE(fitsMessageBox(repeated(L"中", 900), display_height, line_height));
    EXPECT_FALSE(fitsMessageBox(repeated(L"中", 901), display_height, line_height));
}

// Rows break after a blank (which takes no room at a row's end) or an LF, or inside a word longer than a row, and
// joined give the text back.
TEST(MessageLayout, WrapsRowsAtBlanksAndKeepsEveryCharacter) {
    struct Case {
        wxString text;
        std::size_t columns;
        std::vector<wxString> rows;
    };
    const Case cases[] = {
        {L"", 10, {L""}},
        {L"12 34 56 78", 5, {L"12 34 ", L"56 78"}},
        {L"12 34 56 78", 4, {L"12 ", L"34 ", L"56 ", L"78"}},
        {L"12345 678", 5, {L"12345 ", L"678"}},
        {L"1 2\n3", 10, {L"1 2\n", L"3"}},
        {L"a\n", 10, {L"a\n"}},
        {L"abcdefghij", 4, {L"abcd", L"efgh", L"ij"}},
        {L"共 2 個 分別", 6, {L"共 2 ", L"個 ", L"分別"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.utf8_string());
        const std::vector<std::size_t> starts = wrapRows(c.text, c.columns);
        std::vector<wxString> rows;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : c.text.length();
            rows.push_back(c.text.Mid(starts[i], end - starts[i]));
        }
        EXPECT_EQ(rows, c.rows);
    }
}

// A screen reader names a report by its words, without its line numbers; a
// text that is no such report keeps every word, its last numbers too.
TEST(MessageLayout, NamesAReportByItsWordsBeforeItsLineNumbers) {
    const struct {
        wxString text;
        wxString words;
    } cases[] = {
        {L"刪除完成\uFF0C在 a.txt 刪掉了 x 共 3 個 分別出現在第 3 7 9 行", L"刪除完成\uFF0C在 a.txt 刪掉了 x 共 3 個 分別出現在第"},
        {L"取代完成\uFF0C在 b 2.txt 將 7 取代成 8 共 1 個 分別出現在第 12 行", L"取代完成\uFF0C在 b 2.txt 將 7 取代成 8 共 1 個 分別出現在第"},
        {L"檔案 a.txt 沒有任何 7", L"檔案 a.txt 沒有任何 7"},
        {L"檔案 a.txt 沒有任何 x", L"檔案 a.txt 沒有任何 x"},
        {L"3 7 行", L"3 7 行"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(wordsBeforeNumbers(c.text), c.words) << c.text.utf8_string();
}

}  // namespace
