#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/charset_detector.h"
#include "engine/converter.h"
#include "engine/decode_table.h"
#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/input_file.h"
#include "engine/line_ends.h"
#include "engine/encoding_hint.h"
#include "test_files.h"

namespace {

using Kind = FileError::Kind;

const std::filesystem::path data_folder = REPLACE_TEST_DATA;
const std::string bom = "\xEF\xBB\xBF";  // U+FEFF in UTF-8
const std::string piece_of_a(read_piece_size, 'a');

std::vector<std::string> elements(const LineList& lines) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < lines.size(); ++i) result.emplace_back(lines[i]);
    return result;
}

// ASCII text as UTF-16LE bytes.
std::string utf16le(std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) bytes += {c, '\0'};
    return bytes;
}

TEST(ReadFixtures, DetectorNamesEachFixtureAndItsTextDecodes) {
    // The UTF-8, UTF-16 and UTF-32 fixtures hold the same text; a byte-order
    // mark is the file's signature, outside the lines.
    const std::string mixed = "許功蓋的四個會議室。\nÜnïcödé, 日本語, 한국어 and 😀 in one file.\n";
    struct Fixture {
        const char* file;
        const char* detected;
        std::string text;
        bool byte_order_mark = false;
    };
    const Fixture fixtures[] = {
        {"ascii.txt", "ASCII", "The quick brown fox jumps over the lazy dog.\nPack my box with five dozen liquor jugs.\n"},
        {"utf-8.txt", "UTF-8", mixed},
        {"utf-8-bom.txt", "UTF-8", mixed, true},
        {"utf-16le-bom.txt", "UTF-16", mixed, true},
        {"utf-16be-bom.txt", "UTF-16", mixed, true},
        {"utf-32le-bom.txt", "UTF-32", mixed, true},
        {"utf-32be-bom.txt", "UTF-32", mixed, true},
        // 許 and 功 end in byte 0x5C, 四 and 會 in 0x7C.
        {"big5-second-byte-5c-7c.txt", "BIG5", "許多人都知道，功課要每天做完。\n四月的學校會舉辦運動會。\n"},
        // ソ and 表 end in byte 0x5C.
        {"shift_jis.txt", "SHIFT_JIS", "今日はとても良い天気ですね。一緒に公園を散歩しませんか。\nソフトの表示\n"},
        // The detector names the EUC-KR superset.
        {"euc-kr.txt", "UHC", "오늘은 날씨가 아주 좋네요. 같이 공원에 산책하러 갈까요?\n"},
        {"windows-1252.txt", "WINDOWS-1252", "« Le café coûte 3 € aujourd’hui », dit-elle.\n"},
        {"iso-8859-1.txt", "ISO-8859-1", "Die Straße führt über die Brücke zum Schloß.\nMüller und Söhne verkaufen Käse.\n"},
    };
    std::string not_here;
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        if (!encodingAvailable(fixture.detected)) {
            not_here += std::string(" ") + fixture.detected;
            continue;
        }
        const std::filesystem::path file = data_folder / fixture.file;
        const std::optional<std::string> coding = getCoding(file);
        ASSERT_EQ(coding, std::optional<std::string>(fixture.detected));
        const LineList lines = getContent(file, coding);
        EXPECT_EQ(lines.joined(), fixture.text);
        EXPECT_EQ(lines.hasByteOrderMark(), fixture.byte_order_mark);
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(std::count(fixture.text.begin(), fixture.text.end(), '\n')));
    }
    if (!not_here.empty()) GTEST_SKIP() << "not converted on this system:" << not_here;
}

// Well-formed UTF-8 with a character beyond ASCII is UTF-8, whatever uchardet
// 0.0.7 alone names it; anything else is named as uchardet names it. In a
// misnamed text a non-ASCII word must be found, and its replacement written
// as UTF-8.
TEST(ReadDetection, WellFormedUtf8IsUtf8WhateverTheDetectorGuesses) {
    struct Case {
        const char* uchardet_alone;
        std::string bytes;
        const char* detected;
        std::string word = {};  // for the misnamed ones: replaced by `replacement`
        std::string replacement = {};
    };
    const Case cases[] = {
        {"WINDOWS-1250", "Hello world, this is a test file.\nCafé\n", "UTF-8", "Café", "Thé"},
        {"MAC-CENTRALEUROPE", "Datei öffnen\n", "UTF-8", "öffnen", "schließen"},
        {"WINDOWS-1252", "Fehler beim Öffnen der Datei\n", "UTF-8", "Öffnen", "Schließen"},
        {"ISO-8859-1", "Fichier introuvable.\nRéessayez plus tard.\n", "UTF-8", "Réessayez", "Réessayez-le"},
        {"IBM852", "Paramètres avancés\n", "UTF-8", "avancés", "généraux"},
        {"ISO-8859-13", "Configuración de la impresora\n", "UTF-8", "Configuración", "Administración"},
        {"IBM852", "Straße\n", "UTF-8", "Straße", "Gäßchen"},
        {"UTF-8", "今天天氣很好，我們一起去公園散步吧。\n", "UTF-8"},
        {"ASCII", "Hello world, this is a test file.\n", "ASCII"},
        {"BIG5", readBytes(data_folder / "big5-second-byte-5c-7c.txt"), "BIG5"},
        {"SHIFT_JIS", readBytes(data_folder / "shift_jis.txt"), "SHIFT_JIS"},
        // Not UTF-8 for the strict rule: an overlong '/', an encoded surrogate.
        {"IBM852", "Café \xC0\xAF\n", "IBM852"},
        {"ISO-8859-1", "Fichier introuvable.\nRéessayez plus tard. \xED\xA0\xBD\n", "ISO-8859-1"},
    };
    TempDir folder;
    const std::filesystem::path file = folder / "text.txt";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.bytes + "uchardet alone: " + test.uchardet_alone);
        writeBytes(file, test.bytes);
        const std::optional<std::string> coding = getCoding(file);
        // Text that is not UTF-8 keeps the detector's name, or takes the one
        // that the system hints at (Big5 reads "Café \xC0\xAF" as well).
        const std::optional<std::string> named =
            std::string_view(test.detected) == "UTF-8" ? test.detected : hintedEncoding(file, test.bytes, test.detected, legacyEncodingHint());
        EXPECT_EQ(coding, named);
        if (test.word.empty()) continue;

        LineList content = getContent(file, coding);
        const LineReplacement result = replaceInLines(content, test.word, test.replacement);
        EXPECT_EQ(result.count, 1u);
        if (result.count == 0) continue;
        writeFile(file, content, coding);
        std::string expected = test.bytes;
        expected.replace(expected.find(test.word), test.word.size(), test.replacement);
        EXPECT_EQ(readBytes(file), withLineEnds(expected, 1, false, platformLineEnd()));
    }
}

// `utf8` in `encoding`, through the converter the program reads with.
std::string encoded(const std::string& utf8, const std::string& encoding) {
    Converter converter("test", "UTF-8", encoding);
    std::string out(utf8.size() * 2, '\0');
    const char* in = utf8.data();
    std::size_t in_left = utf8.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    EXPECT_NE(converter.convert(&in, &in_left, &to, &to_left), static_cast<std::size_t>(-1)) << encoding;
    out.resize(out.size() - to_left);
    return out;
}

// The detector gets a file in pieces: text that starts only after a few
// pieces of ASCII, with a character across a piece's end, is still named.
TEST(ReadDetection, TextAfterPiecesOfAsciiIsNamed) {
    constexpr std::size_t piece = CharsetDetector::piece_size;
    const std::string big5 = readBytes(data_folder / "big5-second-byte-5c-7c.txt");
    const std::string shift_jis = readBytes(data_folder / "shift_jis.txt");
    TempDir folder;
    const std::filesystem::path file = folder / "text.txt";
    for (const std::size_t ascii : {piece - 1, piece, 3 * piece + 1}) {
        for (const auto& [text, name] : {std::pair{big5, "BIG5"}, std::pair{shift_jis, "SHIFT_JIS"}}) {
            SCOPED_TRACE(std::string(name) + " after " + std::to_string(ascii) + " bytes of ASCII");
            std::string bytes(ascii, 'a');
            bytes.back() = '\n';
            writeBytes(file, bytes + text);
            EXPECT_EQ(getCoding(file), std::optional<std::string>(name));
        }
    }
}

// Text of other scripts over many pieces keeps the detector's name for it,
// and reads back as the text it was made from.
TEST(ReadDetection, OtherScriptsOverManyPiecesAreNamedAndDecode) {
    struct Case {
        const char* encoding;
        const char* paragraph;
    };
    const Case cases[] = {
        {"WINDOWS-1251", "Файл не найден. Проверьте имя файла и попробуйте ещё раз.\n"
                         "Не удалось открыть документ для чтения: недостаточно прав доступа.\n"},
        {"KOI8-R", "Сохранить изменения в документе перед закрытием?\n"
                   "Если вы не сохраните их, все изменения будут потеряны.\n"},
        {"ISO-8859-7", "Το αρχείο δεν βρέθηκε. Ελέγξτε το όνομα του αρχείου και δοκιμάστε ξανά.\n"
                       "Δεν είναι δυνατό το άνοιγμα του εγγράφου για ανάγνωση.\n"},
        {"WINDOWS-1255", "הקובץ לא נמצא. בדקו את שם הקובץ ונסו שוב.\n"
                         "לא ניתן לפתוח את המסמך לקריאה: אין מספיק הרשאות.\n"},
    };
    TempDir folder;
    const std::filesystem::path file = folder / "text.txt";
    std::string not_here;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        if (!encodingAvailable(c.encoding)) {
            not_here += std::string(" ") + c.encoding;
            continue;
        }
        std::string text;
        while (text.size() < 20 * CharsetDetector::piece_size) text += c.paragraph;
        writeBytes(file, encoded(text, c.encoding));
        const std::optional<std::string> coding = getCoding(file);
        ASSERT_EQ(coding, std::optional<std::string>(c.encoding));
        EXPECT_TRUE(getContent(file, coding).joined() == text);
    }
    if (!not_here.empty()) GTEST_SKIP() << "not converted on this system:" << not_here;
}

TEST(ReadLines, EveryLineEndBecomesOneLf) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        const char* coding = "UTF-8";
    };
    const Case cases[] = {
        {"LF", "a\nb\n", {"a\n", "b\n"}},
        {"CR LF", "a\r\nb\r\n", {"a\n", "b\n"}},
        {"lone CR", "a\rb", {"a\n", "b"}},
        {"CR then CR LF is two line ends", "a\r\r\nb", {"a\n", "\n", "b"}},
        {"LF then CR is two line ends", "a\n\rb", {"a\n", "\n", "b"}},
        {"CR as the last byte", "a\r", {"a\n"}},
        {"all kinds in one file", "a\r\nb\nc\rd", {"a\n", "b\n", "c\n", "d"}},
        {"no line end after the last line", "a\nb", {"a\n", "b"}},
        {"only line ends", "\r\n\n\r\r", {"\n", "\n", "\n", "\n"}},
        {"empty file", "", {}},
        {"SUB, FF, VT, FS-RS, NEL, U+2028, U+2029 end no line",
         "a\x1A" "b\f\v\x1C\x1D\x1E\xC2\x85\xE2\x80\xA8\xE2\x80\xA9" "c\n\x1A" "d\x1A",
         {"a\x1A" "b\f\v\x1C\x1D\x1E\xC2\x85\xE2\x80\xA8\xE2\x80\xA9" "c\n", "\x1A" "d\x1A"}},
        {"CR LF across the piece boundary", piece_of_a.substr(1) + "\r\nb", {piece_of_a.substr(1) + "\n", "b"}},
        {"UTF-16LE CR LF and lone CR", "\xFF\xFE" + utf16le("a\r\nb\rc"), {"a\n", "b\n", "c"}, "UTF-16LE"},
        // U+0D0A is the bytes 0D 0A in UTF-16BE: one character, no line end.
        // Escapes other than a switch of character set are ASCII text.
        {"terminal colours in ASCII", "\x1B[31mred\x1B[0m\r\n\x1B(B", {"\x1B[31mred\x1B[0m\n", "\x1B(B"}, "ASCII"},
        {"UTF-16BE character made of the bytes CR LF", std::string("\x0D\x0A\0\n", 4), {"\xE0\xB4\x8A\n"}, "UTF-16BE"},
        {"Big5 character across the piece boundary", piece_of_a.substr(1) + "\xB3\x5C|\n",
         {piece_of_a.substr(1) + "許|\n"}, "BIG5"},
        {"UTF-16LE surrogate pair across the piece boundary",
         "\xFF\xFE" + utf16le(std::string((read_piece_size - 4) / 2, 'a')) + std::string("\x3D\xD8\x00\xDE", 4),
         {std::string((read_piece_size - 4) / 2, 'a') + "😀"}, "UTF-16LE"},
    };
    TempDir folder;
    std::string not_here;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        if (!encodingAvailable(test.coding)) {
            not_here += std::string(" ") + test.coding;
            continue;
        }
        const std::filesystem::path file = folder / "lines.txt";
        writeBytes(file, test.bytes);
        EXPECT_EQ(elements(getContent(file, std::string(test.coding))), test.lines);
    }
    if (!not_here.empty()) GTEST_SKIP() << "not converted on this system:" << not_here;
}

// Apart from the tables above: Wine has no code page for GB18030.
TEST(ReadGb18030, FixtureAndFourByteCharacterAcrossThePieceBoundary) {
    if (!encodingAvailable("GB18030")) GTEST_SKIP() << "GB18030 is not converted on this system";
    const std::filesystem::path fixture = data_folder / "gb18030-four-byte.txt";
    const std::optional<std::string> coding = getCoding(fixture);
    ASSERT_EQ(coding, std::optional<std::string>("GB18030"));
    EXPECT_EQ(getContent(fixture, coding).joined(),
              "今天的天气很好，我们一起去公园散步吧。\n吉野家的“𠮷”字写法和一般的“吉”不一样。\n");

    TempDir folder;
    const std::filesystem::path file = folder / "lines.txt";
    writeBytes(file, piece_of_a.substr(2) + "\x95\x34\xB2\x35\r\n");
    EXPECT_EQ(elements(getContent(file, std::string("GB18030"))),
              std::vector<std::string>{piece_of_a.substr(2) + "𠮷\n"});
}

TEST(ReadLines, LongLegacyFileDecodesWholeAcrossManyPieces) {
    // ASCII first, then text that grows by half when decoded: the output
    // buffer must grow past its first guess without losing a byte.
    std::string bytes, text;
    for (std::size_t i = 0; bytes.size() < 2 * read_piece_size; ++i) {
        bytes += "line " + std::to_string(i) + "\r\n";
        text += "line " + std::to_string(i) + "\n";
    }
    while (bytes.size() < 12 * read_piece_size) {
        bytes += "\xB3\x5C\xA5\x5C\xA5\x7C\r\n";
        text += "許功四\n";
    }
    TempDir folder;
    writeBytes(folder / "big5.txt", bytes);
    EXPECT_EQ(getContent(folder / "big5.txt", "BIG5").joined(), text);
}

TEST(ReadLines, LargeLegacyFileDecodesByTableAcrossPieces) {
    // Large enough for a decode table; lines of an odd length put two-byte
    // characters across the boundaries of the pieces.
    std::string bytes, text;
    while (bytes.size() < table_worthwhile_bytes + 2 * read_piece_size) {
        bytes += "\xB3\x5C\xA5\x5C\xA5\x7C line\r\n";
        text += "許功四 line\n";
    }
    TempDir folder;
    writeBytes(folder / "big5.txt", bytes);
    const std::string decoded = getContent(folder / "big5.txt", "BIG5").joined();
    // Not EXPECT_EQ: a diff of two texts this long would take all memory.
    EXPECT_TRUE(decoded == text) << "sizes " << decoded.size() << " and " << text.size() << ", first difference at "
                                 << std::mismatch(decoded.begin(), decoded.end(), text.begin(), text.end()).first -
                                        decoded.begin();
}

// Each byte of WINDOWS-1255 and WINDOWS-1258 is a character of its own, at any
// size, as Windows' code pages have it; glibc alone would join a letter and
// the marks after it into other characters. In the large file, lines of an
// odd length put the marks at the boundaries of pieces; the last letter ends
// the file.
TEST(ReadLines, LettersAndTheirMarksDecodeByteByByte) {
    struct Line {
        const char* encoding;
        std::string bytes, text;
    };
    const Line lines[] = {
        // "line ", shin, dagesh, shin dot, vav, holam, lamed, hiriq, alef
        {"WINDOWS-1255", "line \xF9\xCC\xD1\xE5\xC9\xEC\xC4\xE0",
         "line \xD7\xA9\xD6\xBC\xD7\x81\xD7\x95\xD6\xB9\xD7\x9C\xD6\xB4\xD7\x90"},
        // i and an acute accent; e with circumflex, and a dot below
        {"WINDOWS-1258", "ki\xEC" "ch Vi\xEA\xF2t", "ki\xCC\x81" "ch Vi\xC3\xAA\xCC\xA3t"},
    };
    TempDir folder;
    const std::filesystem::path file = folder / "letters.txt";
    std::string not_here;
    for (const Line& line : lines) {
        if (!encodingAvailable(line.encoding)) {
            not_here += std::string(" ") + line.encoding;
            continue;
        }
        for (const std::uint64_t size : {std::uint64_t{0}, table_worthwhile_bytes + 2 * read_piece_size}) {
            SCOPED_TRACE(std::string(line.encoding) + ", " + std::to_string(size) + " bytes or more");
            std::string bytes, text;
            while (bytes.size() < size) {
                bytes += line.bytes + "\r\n";
                text += line.text + "\n";
            }
            writeBytes(file, bytes + line.bytes);
            const std::string decoded = getContent(file, line.encoding).joined();
            // Not EXPECT_EQ: a diff of two texts this long would take all memory.
            EXPECT_TRUE(decoded == text + line.text) << "sizes " << decoded.size() << " and " << text.size();
        }
    }
    if (!not_here.empty()) GTEST_SKIP() << "not converted on this system:" << not_here;
}

TEST(ReadFailures, EachFailsWithItsCauseAndLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> coding;  // none: getCoding's check for binary files
        Kind kind;
        std::optional<std::uint64_t> byte_offset;
    };
    const std::string piece_and_more = piece_of_a + "aaaaa";
    // With two bytes more, large enough for a decode table; it ends a piece.
    const std::string table_sized(table_worthwhile_bytes - 1, 'a');
    const Case cases[] = {
        {"UTF-8 lone continuation byte", "ab\x80" "c", "UTF-8", Kind::invalid_bytes, 2},
        {"UTF-8 overlong two-byte form of '/'", "a\xC0\xAF", "UTF-8", Kind::invalid_bytes, 1},
        {"UTF-8 overlong three-byte form", "a\xE0\x80\xAF", "UTF-8", Kind::invalid_bytes, 1},
        {"UTF-8 overlong four-byte form", "\xF0\x80\x80\xAF", "UTF-8", Kind::invalid_bytes, 0},
        {"UTF-8 surrogate", "ab\xED\xA0\x80", "UTF-8", Kind::invalid_bytes, 2},
        {"UTF-8 above U+10FFFF", "\xF4\x90\x80\x80", "UTF-8", Kind::invalid_bytes, 0},
        {"UTF-8 lead byte F5", "\xF5\x80\x80\x80", "UTF-8", Kind::invalid_bytes, 0},
        {"UTF-8 sequence cut by the end", "abc\xE8\xA8", "UTF-8", Kind::invalid_bytes, 3},
        {"UTF-8 sequence cut by ASCII", "\xE8\xA8" "a", "UTF-8", Kind::invalid_bytes, 0},
        {"UTF-8 invalid byte in a later piece", piece_and_more + "\xFF", "utf8", Kind::invalid_bytes,
         piece_and_more.size()},
        {"Big5 invalid pair", "ab\xB3\x5C\xFF\xFF\n", "BIG5", Kind::invalid_bytes, 4},
        {"Big5 character cut by the end", "ab\xB3", "BIG5", Kind::invalid_bytes, 2},
        {"Big5 invalid pair in a later piece", piece_and_more + "\xFF\xFF", "BIG5", Kind::invalid_bytes,
         piece_and_more.size()},
        {"Big5 invalid pair across pieces, by table", table_sized + "\xB3\xFF", "BIG5", Kind::invalid_bytes,
         table_sized.size()},
        {"Big5 invalid byte, by table", table_sized + "a\xFF" "a", "BIG5", Kind::invalid_bytes, table_sized.size() + 1},
        {"Big5 character cut by the end, by table", table_sized + "a\xB3", "BIG5", Kind::invalid_bytes,
         table_sized.size() + 1},
        {"UTF-16LE odd number of bytes", "\xFF\xFE" + utf16le("ab") + "c", "UTF-16LE", Kind::invalid_bytes, 6},
        {"UTF-16LE lone low surrogate", "\xFF\xFE" + utf16le("a") + std::string("\x00\xDC", 2) + utf16le("b"),
         "UTF-16LE", Kind::invalid_bytes, 4},
        {"WINDOWS-1253 byte with no character", "caf\xAA", "WINDOWS-1253", Kind::invalid_bytes, 3},
        // Alef, which glibc holds back for a point, then a byte with no character.
        {"WINDOWS-1255 byte with no character after a letter", "ab\xE0\xFF", "WINDOWS-1255", Kind::invalid_bytes, 3},
        {"WINDOWS-1255 byte with no character after a letter, large", table_sized + "\xE0\xFF", "WINDOWS-1255",
         Kind::invalid_bytes, table_sized.size() + 1},
        // Seven-bit text that the detector names ASCII, yet switches to a
        // multi-byte character set: 测 in ISO-2022-CN and in ISO-2022-JP-2.
        {"ISO-2022-CN named ASCII", "ab\x1B$)A\x0E\x32\x62\x0F job\n", "ASCII", Kind::invalid_bytes, 2},
        {"ISO-2022-JP-2 named ASCII", "\x1B$A\x32\x62\x1B(B job\n", "ascii", Kind::invalid_bytes, 0},
        {"unknown encoding name", "abc", "NO-SUCH-ENCODING", Kind::unknown_encoding, std::nullopt},
        // A name that the detector gives and the converter lacks.
        {"detector name the converter lacks", "abc", "X-ISO-10646-UCS-4-3412", Kind::unknown_encoding, std::nullopt},
        {"NUL byte", std::string("ab\0cd", 5), std::nullopt, Kind::binary_file, 2},
        {"NUL byte in a later piece", piece_and_more + '\0', std::nullopt, Kind::binary_file, piece_and_more.size()},
        {"UTF-16 without byte-order mark", readBytes(data_folder / "utf-16le-without-bom.txt"), std::nullopt,
         Kind::binary_file, 21},
        {"UTF-8 byte-order mark and a NUL", bom + std::string("a\0", 2), std::nullopt, Kind::binary_file, 4},
    };
    TempDir folder;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::filesystem::path file = folder / "failing.txt";
        writeBytes(file, test.bytes);
        try {
            if (test.coding) {
                getContent(file, test.coding);
            } else {
                getCoding(file);
            }
            ADD_FAILURE() << "no failure";
        } catch (const FileError& error) {
            EXPECT_EQ(error.file(), file);
            EXPECT_EQ(error.kind(), test.kind) << error.what();
            EXPECT_EQ(error.details().byte_offset, test.byte_offset) << error.what();
            if (test.kind == Kind::invalid_bytes || test.kind == Kind::unknown_encoding) {
                EXPECT_EQ(error.details().encoding, *test.coding);
            }
        }
        EXPECT_EQ(readBytes(file), test.bytes);
        EXPECT_EQ(listFolder(folder.path()), "failing.txt\n");
    }
}

TEST(ReadFailures, TheErrorNamesTheOffsetAndTheEncoding) {
    TempDir folder;
    writeBytes(folder / "big5.txt", "ab\xFF\xFF");
    try {
        getContent(folder / "big5.txt", "BIG5");
        FAIL() << "no failure";
    } catch (const FileError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("big5.txt"), std::string::npos) << message;
        EXPECT_NE(message.find("BIG5"), std::string::npos) << message;
        EXPECT_NE(message.find("offset 2"), std::string::npos) << message;
    }
}

TEST(ReadFailures, HugeBinaryFileIsRefusedAtItsFirstPiece) {
    // A sparse file of 1 TiB of NULs: reading or holding it whole cannot pass.
    TempDir folder;
    const std::filesystem::path file = folder / "huge.bin";
    writeBytes(file, "");
    std::error_code error;
    std::filesystem::resize_file(file, std::uint64_t{1} << 40, error);
    if (error) GTEST_SKIP() << "no sparse file of 1 TiB here: " << error.message();
    try {
        getCoding(file);
        FAIL() << "no failure";
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), Kind::binary_file) << error.what();
        EXPECT_EQ(error.details().byte_offset, 0u);
    }
}

}  // namespace
