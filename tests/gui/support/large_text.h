#pragma once

#include <string>

#include "support/files.h"

// About 100 MB with a SUB on every thousandth line: long enough a run that
// its progress window shows and each of its stages lasts several turns of
// the event loop. Made once per process.
struct LargeText {
    std::string before;
    std::string after;  // with the SUBs deleted, as a run writes it back
};

inline const LargeText& largeText() {
    static const LargeText text = [] {
        const std::string line = "中文 text of a large file, with some more words in it: zzzzzzzz\n";
        std::string block_before;
        std::string block_after;
        for (int i = 0; i < 1000; ++i) {
            block_before += (i == 0 ? "\x1A" : "") + line;
            block_after += line;
        }
        block_after = rewritten(block_after);
        LargeText made;
        made.before.reserve(block_before.size() * 1500);
        made.after.reserve(block_after.size() * 1500);
        for (int i = 0; i < 1500; ++i) {
            made.before += block_before;
            made.after += block_after;
        }
        return made;
    }();
    return text;
}
