// The converter hands long input to the system in runs of whole characters:
// a run's end falls between the bytes of no character, whatever the room for
// the output, and a refusal deep in a long line stops at its own byte.
#include <cctype>
#include <cerrno>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/converter.h"
#include "stateful_page_texts.h"
#include "test_files.h"

namespace {

struct Result {
    std::string output;
    std::size_t read = 0;
    int error = 0;  // of the call that stopped; 0 when all was taken
};

// All of `input` through `converter`, the output in rooms of `room` bytes as
// a caller that empties its buffer whenever it is full would hand them over.
Result convertAll(Converter& converter, const std::string& input, std::size_t room) {
    Result result;
    const char* in = input.data();
    std::size_t in_left = input.size();
    std::string buffer(room, '\0');
    for (;;) {
        char* out = buffer.data();
        std::size_t out_left = room;
        const bool failed = converter.convert(&in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1);
        const int error = errno;
        result.output.append(buffer.data(), out);
        if (!failed) break;
        if (error != E2BIG || out == buffer.data()) {
            result.error = error;
            break;
        }
    }
    result.read = input.size() - in_left;
    return result;
}

// `start`, then `piece` `times` over.
std::string repeated(std::string_view start, std::string_view piece, std::size_t times) {
    std::string all(start);
    for (std::size_t i = 0; i < times; ++i) all.append(piece);
    return all;
}

std::string joined(std::initializer_list<std::string_view> parts) {
    std::string all;
    for (const std::string_view part : parts) all.append(part);
    return all;
}

TEST(WindowsConverterRuns, LongLinesComeOutWholeInEveryRoom) {
    // An odd ASCII start puts pairs, and UTF-16 surrogate pairs, across every
    // power-of-two boundary; no line end anywhere.
    const struct {
        const char* encoding;
        std::string bytes;  // in the encoding
        std::string text;   // in UTF-8
    } cases[] = {
        {"BIG5", repeated("a", "\xB3\x5C\xA5\x5C" "b", 60000), repeated("a", "許功b", 60000)},
        {"SHIFT_JIS", repeated("a", "\x83\x5C\xB1" "c", 60000), repeated("a", "ソｱc", 60000)},
        {"UTF-16LE", repeated({"a\0", 2}, {"\x3D\xD8\x00\xDE" "b\0", 6}, 60000), repeated("a", "😀b", 60000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string& bytes = c.bytes;
        const std::string& text = c.text;
        for (const std::size_t room : {std::size_t{7}, std::size_t{4096}, std::size_t{65536}, std::size_t{1} << 22}) {
            SCOPED_TRACE(room);
            Converter to_utf8("file.txt", c.encoding, "UTF-8");
            const Result read = convertAll(to_utf8, bytes, room);
            EXPECT_EQ(read.error, 0);
            EXPECT_TRUE(read.output == text) << "sizes " << read.output.size() << " and " << text.size();
            Converter from_utf8("file.txt", "UTF-8", c.encoding);
            const Result written = convertAll(from_utf8, text, room);
            EXPECT_EQ(written.error, 0);
            EXPECT_TRUE(written.output == bytes) << "sizes " << written.output.size() << " and " << bytes.size();
        }
    }
}

TEST(WindowsConverterRuns, RefusalDeepInALongLineStopsAtItsCharacter) {
    const std::string before = repeated("a", "\xB3\x5C\xA5\x5C", 50000);  // 200,001 bytes
    const std::string text_before = repeated("a", "許功", 50000);
    const struct {
        const char* name;
        const char* from;
        const char* to;
        std::string input;
        std::size_t read;
        std::string output;
        int error;
    } cases[] = {
        {"invalid pair", "BIG5", "UTF-8", joined({before, "\xFF\xFF", before}), before.size(), text_before, EILSEQ},
        {"lead byte before a space", "BIG5", "UTF-8", joined({before, "\xA4 ", before}), before.size(), text_before, EILSEQ},
        {"lead byte at the end", "BIG5", "UTF-8", joined({before, "\xA4"}), before.size(), text_before, EINVAL},
        {"character Big5 lacks", "UTF-8", "BIG5", joined({text_before, "ä", text_before}), text_before.size(), before, EILSEQ},
        {"UTF-8 cut at the end", "UTF-8", "BIG5", joined({text_before, "\xE8\xA8"}), text_before.size(), before, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Converter converter("file.txt", c.from, c.to);
        const Result result = convertAll(converter, c.input, 65536);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.read, c.read);
        EXPECT_TRUE(result.output == c.output) << "sizes " << result.output.size() << " and " << c.output.size();
    }
}

class WindowsStatefulRuns : public testing::TestWithParam<StatefulPageText> {};

// The system starts each call in the page's initial state: the converter
// carries the state from run to run, and the end of the input owes nothing.
TEST_P(WindowsStatefulRuns, LongLinesAndAnOpenLastLineComeOutWholeInEveryRoom) {
    const StatefulPageText& c = GetParam();
    if (!encodingAvailable(c.encoding)) GTEST_SKIP() << c.encoding << ": this system has no such code page";
    for (const std::size_t room : {std::size_t{7}, std::size_t{4096}, std::size_t{65536}, std::size_t{1} << 22}) {
        SCOPED_TRACE(room);
        Converter to_utf8("file.txt", c.encoding, "UTF-8");
        const Result read = convertAll(to_utf8, c.bytes, room);
        EXPECT_EQ(read.error, 0);
        EXPECT_EQ(read.read, c.bytes.size());
        EXPECT_TRUE(read.output == c.text) << "sizes " << read.output.size() << " and " << c.text.size();
        char flushed[16];
        char* out = flushed;
        std::size_t out_left = sizeof flushed;
        EXPECT_EQ(to_utf8.convert(nullptr, nullptr, &out, &out_left), 0u);
        EXPECT_EQ(out, flushed);
        if (room < 64) continue;  // a character written alone takes its shifts around it
        Converter from_utf8("file.txt", "UTF-8", c.encoding);
        const Result written = convertAll(from_utf8, c.text, room);
        EXPECT_EQ(written.error, 0);
        Converter back("file.txt", c.encoding, "UTF-8");
        EXPECT_TRUE(convertAll(back, written.output, room).output == c.text);
    }
}

TEST_P(WindowsStatefulRuns, CutSequenceAtTheEndIsUnfinished) {
    const StatefulPageText& c = GetParam();
    if (!encodingAvailable(c.encoding)) GTEST_SKIP() << c.encoding << ": this system has no such code page";
    struct End {
        std::string bytes;
        std::string text;  // of its whole characters, before the cut
        std::size_t cut;   // bytes left unread
    };
    std::vector<End> ends;
    switch (c.form) {
    case StatefulEncoding::iso2022_jp: ends = {{"\x1B$B$\"$", "あ", 1}}; break;
    case StatefulEncoding::iso2022_kr: ends = {{"\x0E\x47\x51\x47", "한", 1}}; break;
    case StatefulEncoding::iso2022_cn: ends = {{"\x1B$)A\x0E<r<", "简", 1}}; break;
    case StatefulEncoding::hz: ends = {{"~{<r<", "简", 1}, {"~", "", 1}}; break;
    }
    if (c.form != StatefulEncoding::hz) ends.insert(ends.end(), {{"\x1B", "", 1}, {"\x1B$", "", 2}, {"\x1B$)", "", 3}});
    for (const End& end : ends) {
        SCOPED_TRACE(testing::PrintToString(end.bytes));
        const std::string bytes = c.bytes + end.bytes;
        const std::string text = c.text + end.text;
        Converter to_utf8("file.txt", c.encoding, "UTF-8");
        const Result read = convertAll(to_utf8, bytes, 65536);
        EXPECT_EQ(read.error, EINVAL);
        EXPECT_EQ(read.read, bytes.size() - end.cut);
        EXPECT_TRUE(read.output == text) << "sizes " << read.output.size() << " and " << text.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, WindowsStatefulRuns, testing::ValuesIn(statefulPageTexts()), [](const auto& info) {
    std::string name = info.param.encoding;
    for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

}  // namespace
