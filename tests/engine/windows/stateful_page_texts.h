#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stateful_text.h"

// Text of each stateful page with a line of double-byte characters longer
// than a read piece and than the converter's run, and a last line without its
// line end.
struct StatefulPageText {
    const char* encoding;
    StatefulEncoding form;
    std::string bytes;
    std::string text;  // in UTF-8
};

inline void PrintTo(const StatefulPageText& c, std::ostream* out) { *out << c.encoding; }

inline std::string repeatedText(std::string_view piece, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) all.append(piece);
    return all;
}

inline std::vector<StatefulPageText> statefulPageTexts() {
    constexpr std::size_t pairs = 20000;  // 80,000 bytes of double-byte characters
    const std::string chinese = "abc\n" + repeatedText("中简", pairs) + "\n简";
    return {
        {"ISO-2022-JP", StatefulEncoding::iso2022_jp,
         "abc\n\x1B$B" + repeatedText("$\"$$", pairs) + "\x1B(B\n\x1B$B$\"\x1B(B",
         "abc\n" + repeatedText("あい", pairs) + "\nあ"},
        {"ISO-2022-KR", StatefulEncoding::iso2022_kr,
         "\x1B$)Cabc\n\x0E" + repeatedText("\x30\x21\x47\x51", pairs) + "\x0F\n\x0E\x47\x51\x0F",
         "abc\n" + repeatedText("가한", pairs) + "\n한"},
        {"ISO-2022-CN", StatefulEncoding::iso2022_cn,
         "abc\n\x1B$)A\x0E" + repeatedText("VP<r", pairs) + "\x0F\n\x1B$)A\x0E<r\x0F", chinese},
        {"HZ-GB-2312", StatefulEncoding::hz, "abc\n~{" + repeatedText("VP<r", pairs) + "~}\n~{<r~}", chinese},
    };
}
