#pragma once

// The two-byte characters that make up nearly all of real text in the
// language an East Asian legacy encoding is written for: the most frequent
// ideographs, kana or Hangul, and the punctuation (the tables and where they
// come from: scripts/frequent-characters). Bytes of other text that merely
// decode in the encoding are mostly other characters.
enum class FrequentTable { big5, gbk, shift_jis, euc_kr };

bool isFrequentCharacter(FrequentTable table, unsigned char lead, unsigned char trail) noexcept;
