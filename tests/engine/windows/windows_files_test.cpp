// What only Windows does: CR LF line ends, the ANSI code page as the default
// encoding, code pages through the system, file attributes and sharing, and
// names in UTF-16.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/converter.h"
#include "engine/encoding_name.h"
#include "engine/file_error.h"
#include "engine/utf8_validation.h"
#include "replace_frame.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// One file's turn of a run, as the window does it.
LineReplacement replaceIn(const fs::path& file, const std::string& search, const std::string& replacement) {
    const std::optional<std::string> coding = ReplaceFrame::getCoding(file);
    LineList content = ReplaceFrame::getContent(file, coding);
    const LineReplacement result = ReplaceFrame::replaceInLines(content, search, replacement);
    if (result.count > 0) ReplaceFrame::writeFile(file, content, coding);
    return result;
}

FileError::Kind writeFailureKind(const fs::path& file, const std::optional<std::string>& coding, std::string text,
                                 std::string* message = nullptr) {
    try {
        ReplaceFrame::writeFile(file, LineList(std::move(text)), coding);
    } catch (const FileError& error) {
        if (message) *message = error.what();
        return error.kind();
    }
    ADD_FAILURE() << "the write succeeded";
    return FileError::Kind::cannot_open;
}

TEST(WindowsLineEnds, EveryLineEndIsWrittenAsCrLf) {
    struct Case {
        const char* name;
        std::string before;
        std::string expected;
    };
    const Case cases[] = {
        {"lf", "one\ntwo\nthree", "ONE\r\ntwo\r\nthree"},
        {"cr", "one\rtwo\rthree\r", "ONE\r\ntwo\r\nthree\r\n"},
        {"cr_lf", "one\r\ntwo\r\n", "ONE\r\ntwo\r\n"},
        {"mixed", "one\ntwo\r\nthree\r", "ONE\r\ntwo\r\nthree\r\n"},
        {"big5_lf", "one\n\xA4\xA4\xA4\xE5\n", "ONE\r\n\xA4\xA4\xA4\xE5\r\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / (std::string(c.name) + ".txt");
        writeBytes(file, c.before);
        EXPECT_EQ(replaceIn(file, "one", "ONE").count, 1u);
        EXPECT_EQ(readBytes(file), c.expected);
    }
}

TEST(WindowsDefaults, AbsentEncodingNameIsTheAnsiCodePage) {
    if (GetACP() != 950) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 950";
    TempDir dir;
    const fs::path file = dir / "big5.txt";
    writeBytes(file, "\xA4\xA4\xA4\xE5\n");  // 中文
    LineList content = ReplaceFrame::getContent(file, std::nullopt);
    EXPECT_EQ(std::string(content[0]), "中文\n");
    ReplaceFrame::replaceInLines(content, "文", "國");
    ReplaceFrame::writeFile(file, content, std::nullopt);
    EXPECT_EQ(readBytes(file), "\xA4\xA4\xB0\xEA\r\n");
}

TEST(WindowsFailures, ReadOnlyFileKeepsItsContent) {
    TempDir dir;
    const fs::path file = dir / "kept.txt";
    writeBytes(file, "former\n");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    std::string message;
    EXPECT_EQ(writeFailureKind(file, "UTF-8", "new\n", &message), FileError::Kind::cannot_write);
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_EQ(readBytes(file), "former\n");
    EXPECT_EQ(listFolder(dir.path()), "kept.txt\n");
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFailures, FileHeldOpenWithoutSharingKeepsItsContent) {
    TempDir dir;
    const fs::path file = dir / "held.txt";
    writeBytes(file, "former\n");
    const LineList content = ReplaceFrame::getContent(file, "UTF-8");
    {
        const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::string message;
        EXPECT_EQ(writeFailureKind(file, "UTF-8", "new\n", &message), FileError::Kind::cannot_write);
        EXPECT_NE(message.find("another program has the file open"), std::string::npos) << message;
        EXPECT_EQ(listFolder(dir.path()), "held.txt\n");
        CloseHandle(held);
    }
    EXPECT_EQ(readBytes(file), "former\n");
}

TEST(WindowsNames, ChineseFileInAChineseFolder) {
    TempDir dir;
    const fs::path folder = dir.path() / fs::path(u8"資料");
    fs::create_directory(folder);
    const fs::path file = folder / fs::path(u8"會議紀錄.txt");
    writeBytes(file, "\xB7\x7C\xC4\xB3\xAB\xC7\n");  // 會議室 in Big5
    // Named from the working folder, as on a command line.
    const fs::path working = fs::current_path();
    fs::current_path(dir.path());
    try {
        const fs::path relative = fs::path(u8"資料") / fs::path(u8"會議紀錄.txt");
        LineList content = ReplaceFrame::getContent(relative, "BIG5");
        EXPECT_EQ(ReplaceFrame::replaceInLines(content, "會議室", "教室").count, 1u);
        ReplaceFrame::writeFile(relative, content, "BIG5");
    } catch (...) {
        fs::current_path(working);
        throw;
    }
    fs::current_path(working);
    EXPECT_EQ(readBytes(file), "\xB1\xD0\xAB\xC7\r\n");
    EXPECT_EQ(listFolder(folder), "\xE6\x9C\x83\xE8\xAD\xB0\xE7\xB4\x80\xE9\x8C\x84.txt\n");

    // Messages name such files in UTF-8.
    try {
        ReplaceFrame::getCoding(folder / fs::path(u8"缺少.txt"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("資料"), std::string::npos) << error.what();
        EXPECT_EQ(error.kind(), FileError::Kind::cannot_open);
    }
}

// Code pages are strict both ways, as iconv is elsewhere.
TEST(WindowsCodePages, InvalidBytesAndLackingCharactersFail) {
    struct Case {
        const char* encoding;
        std::string bytes;
        std::uint64_t offset;
    };
    const Case invalid[] = {
        {"BIG5", "ab\xA4\n", 2},          // a lead byte before a line end
        {"BIG5", "ab\xFF", 2},
        {"EUC-KR", "\xB0\xA1\x81\x41", 2},  // a pair that only UHC has
        {"SHIFT_JIS", "\x82\xA0\x82", 2},   // cut short
        {"EUC-JP", "abc\xA2\x37" "def\n", 3},  // a second byte below A1
        {"EUC-JP", "x\x8F\xB0\xA1y\n", 1},    // JIS X 0212, which the page lacks
        {"EUC-JP", "\xA4\xA2\x8F\n", 2},      // no character begins with 8F here
    };
    TempDir dir;
    const fs::path file = dir / "text.txt";
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.encoding);
        writeBytes(file, c.bytes);
        try {
            ReplaceFrame::getContent(file, c.encoding);
            ADD_FAILURE() << "decoded";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::invalid_bytes);
            EXPECT_EQ(error.details().byte_offset, c.offset);
        }
    }
    const struct {
        const char* encoding;
        std::string text;
    } lacking[] = {{"BIG5", "中\nä\n"}, {"EUC-KR", "가\n갂\n"}, {"WINDOWS-1252", "é\n∞\n"}, {"SHIFT_JIS", "あ\n한\n"},
                  {"EUC-JP", "亜\né\n"}};  // é only in JIS X 0212
    for (const auto& c : lacking) {
        SCOPED_TRACE(c.encoding);
        writeBytes(file, "former\n");
        std::string message;
        EXPECT_EQ(writeFailureKind(file, c.encoding, c.text, &message), FileError::Kind::unencodable_character);
        EXPECT_NE(message.find("line 2"), std::string::npos) << message;
        EXPECT_EQ(readBytes(file), "former\n");
        EXPECT_EQ(listFolder(dir.path()), "text.txt\n");
    }
}

TEST(WindowsCodePages, EveryNameTheDetectorGivesHasAPageOrIsRefusedForAReason) {
    const char* const converted[] = {
        "ASCII",        "BIG5",         "EUC-JP",       "EUC-KR",       "IBM852",       "IBM855",
        "IBM866",       "ISO-8859-1",   "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",   "ISO-8859-5",
        "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-9",   "ISO-8859-11",  "ISO-8859-13",
        "ISO-8859-15",  "KOI8-R",       "MAC-CENTRALEUROPE", "MAC-CYRILLIC", "SHIFT_JIS", "TIS-620",
        "UHC",          "UTF-8",        "UTF-16",       "UTF-32",       "WINDOWS-1250", "WINDOWS-1251",
        "WINDOWS-1252", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1257",
        "WINDOWS-1258",
    };
    // Pages that Windows has and Wine lacks.
    const char* const wanting_wine[] = {"GB18030", "HZ-GB-2312", "ISO-2022-CN", "ISO-2022-JP", "ISO-2022-KR"};
    // No Windows page holds these: they fail as unknown encodings.
    const char* const without_page[] = {"EUC-TW", "ISO-8859-10", "ISO-8859-16", "VISCII"};
    const auto converts = [](const char* name) {
        const std::string encoding = converterEncoding(std::string(name), "");
        if (namesUtf8(encoding)) return true;
        try {
            Converter to_utf8("probe", encoding, "UTF-8");
            Converter from_utf8("probe", "UTF-8", encoding);
            return true;
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::unknown_encoding) << name;
            return false;
        }
    };
    for (const char* name : converted) EXPECT_TRUE(converts(name)) << name;
    std::string not_here;
    for (const char* name : wanting_wine) {
        if (!converts(name)) not_here += std::string(" ") + name;
    }
    for (const char* name : without_page) EXPECT_FALSE(converts(name)) << name;
    if (!not_here.empty()) GTEST_SKIP() << "no code page on this system for" << not_here;
}

TEST(WindowsCodePages, EncodingsWithoutAPageFailAsUnknown) {
    TempDir dir;
    const fs::path file = dir / "text.txt";
    for (const char* encoding : {"ISO-8859-10", "ISO-8859-14", "ISO-8859-16", "VISCII", "EUC-TW"}) {
        SCOPED_TRACE(encoding);
        writeBytes(file, "former\n");
        try {
            ReplaceFrame::getContent(file, encoding);
            ADD_FAILURE() << "read";
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::unknown_encoding);
        }
        EXPECT_EQ(writeFailureKind(file, encoding, "new\n"), FileError::Kind::unknown_encoding);
        EXPECT_EQ(readBytes(file), "former\n");
        EXPECT_EQ(listFolder(dir.path()), "text.txt\n");
    }
}

// Pages that Windows has and Wine lacks: each case runs or says why not.
struct PageCase {
    const char* encoding;
    std::string bytes;
    std::string text;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.encoding; }

class WindowsOptionalPages : public testing::TestWithParam<PageCase> {};

TEST_P(WindowsOptionalPages, ReadAndWriteBack) {
    const PageCase& c = GetParam();
    if (!encodingAvailable(c.encoding)) GTEST_SKIP() << c.encoding << ": this system has no such code page";
    TempDir dir;
    const fs::path file = dir / "text.txt";
    writeBytes(file, c.bytes);
    const LineList content = ReplaceFrame::getContent(file, c.encoding);
    EXPECT_EQ(std::string(content[0]), c.text);
    ReplaceFrame::writeFile(file, content, c.encoding);
    EXPECT_EQ(readBytes(file), withLineEnds(c.bytes, 1, false, "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, WindowsOptionalPages,
    testing::Values(PageCase{"GB18030", "\x95\x34\xB2\x35\n", "𠮷\n"},
                    PageCase{"ISO-2022-JP", "\x1B$B$\"\x1B(B\n", "あ\n"},
                    PageCase{"HZ-GB-2312", "~{<4~}\n", "\xE5\x90\x89\n"}),
    [](const auto& info) {
        std::string name = info.param.encoding;
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
