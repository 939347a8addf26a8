// What only Windows does: CR LF line ends, the ANSI code page as the default
// encoding, code pages through the system, file attributes and sharing, and
// names in UTF-16.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/converter.h"
#include "engine/encoding_name.h"
#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/utf8_validation.h"
#include "engine/stateful_text.h"
#include "engine/safe_replacement.h"
#include "stateful_page_texts.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// One file's turn of a run, as the window does it.
LineReplacement replaceIn(const fs::path& file, const std::string& search, const std::string& replacement) {
    return replaceInFile(file, search, replacement).found;
}

// `link` -> `target` (relative to the link's folder), or false where this
// system makes no such link for this user (Wine's CreateSymbolicLinkW makes
// nothing).
bool makeSymbolicLink(const fs::path& target, const fs::path& link, bool folder) {
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) &&
           GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileError::Kind writeFailureKind(const fs::path& file, const std::optional<std::string>& coding, std::string text,
                                 std::string* message = nullptr) {
    try {
        writeFile(file, LineList(std::move(text)), coding);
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
    LineList content = getContent(file, std::nullopt);
    EXPECT_EQ(std::string(content[0]), "中文\n");
    replaceInLines(content, "文", "國");
    writeFile(file, content, std::nullopt);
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
    const LineList content = getContent(file, "UTF-8");
    {
        const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        std::string message;
        EXPECT_EQ(writeFailureKind(file, "UTF-8", "new\n", &message), FileError::Kind::held_by_another_program);
        EXPECT_NE(message.find("another program has the file open"), std::string::npos) << message;
        EXPECT_EQ(listFolder(dir.path()), "held.txt\n");
        CloseHandle(held);
    }
    EXPECT_EQ(readBytes(file), "former\n");
}

// The first name in `folder` that starts with `start`.
fs::path nameStartingWith(const fs::path& folder, const std::wstring& start) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().wstring().starts_with(start)) return entry.path();
    }
    return {};
}

// A copy of the former content or an unfinished new file that cannot be
// deleted at once is removed after all, or the failure names it; it is never
// left behind while the write counts as done.
TEST(WindowsFailures, NoCopyIsLeftBehindSilently) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> meanwhile;  // while the new content is written
        FileError::Kind failing_as = FileError::Kind::cannot_write;
    };
    HANDLE held = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        {"the file made read-only, which its former content keeps",
         [](const fs::path& dir) { SetFileAttributesW((dir / "target.txt").c_str(), FILE_ATTRIBUTE_READONLY); },
         FileError::Kind::changed_by_another_program},
        {"the unfinished new file made read-only before the write fails",
         [](const fs::path& dir) {
             SetFileAttributesW(nameStartingWith(dir, L".target.txt.new-").c_str(), FILE_ATTRIBUTE_READONLY);
             throw std::runtime_error("interrupted");
         }},
        {"the file held open by a program that shares no deletion",
         [&](const fs::path& dir) {
             held = CreateFileW((dir / "target.txt").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         },
         FileError::Kind::held_by_another_program},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = formerFile(dir, false);
        std::optional<FileError> failure;
        try {
            SafeReplacement replacement(file, std::nullopt);
            replacement.write([&](const SafeReplacement::Sink& sink) {
                sink("new content\n");
                c.meanwhile(dir.path());
            });
        } catch (const FileError& error) {
            failure = error;
        } catch (const std::runtime_error&) {
        }
        if (held != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(held, INVALID_HANDLE_VALUE));
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (failure && failure->kind() == FileError::Kind::copy_left_behind) {
            // Named, with the file rewritten: the one file left behind allowed.
            const fs::path kept = failure->details().kept_backup;
            EXPECT_EQ(readBytes(file), "new content\n");
            EXPECT_EQ(readBytes(kept), "former content\n");
            SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
            fs::remove(kept);
        } else if (failure) {
            EXPECT_EQ(failure->kind(), c.failing_as) << failure->what();
        }
        EXPECT_EQ(listFolder(dir.path()), "target.txt\n");
    }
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
        LineList content = getContent(relative, "BIG5");
        EXPECT_EQ(replaceInLines(content, "會議室", "教室").count, 1u);
        writeFile(relative, content, "BIG5");
    } catch (...) {
        fs::current_path(working);
        throw;
    }
    fs::current_path(working);
    EXPECT_EQ(readBytes(file), "\xB1\xD0\xAB\xC7\r\n");
    EXPECT_EQ(listFolder(folder), "\xE6\x9C\x83\xE8\xAD\xB0\xE7\xB4\x80\xE9\x8C\x84.txt\n");

    // Messages name such files in UTF-8.
    try {
        getCoding(folder / fs::path(u8"缺少.txt"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("資料"), std::string::npos) << error.what();
        EXPECT_EQ(error.kind(), FileError::Kind::cannot_open);
    }
}

// The link stays a link, and the file behind it gets the content, also when
// the link is a folder on the way.
TEST(WindowsLinks, TheFileBehindASymbolicLinkIsRewritten) {
    struct Case {
        const char* name;
        const char* link;
        const char* target;
        bool folder;
        const char* named;     // the file as the user names it
        const char* real;      // the file that gets the content
        const char* listing;
    };
    const Case cases[] = {
        {"file link", "link.txt", "target.txt", false, "link.txt", "target.txt", "link.txt\ntarget.txt\n"},
        {"folder link", "via", "real", true, "via\\data.txt", "real\\data.txt", "real\nvia\n"},
    };
    std::string not_made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.folder) fs::create_directory(dir / c.target);
        writeBytes(dir / c.real, "one\n");
        if (!makeSymbolicLink(c.target, dir / c.link, c.folder)) {
            not_made += std::string(" ") + c.name;
            continue;
        }

        EXPECT_EQ(replaceIn(dir / c.named, "one", "ONE").count, 1u);

        EXPECT_EQ(readBytes(dir / c.real), "ONE\r\n");
        EXPECT_EQ(readBytes(dir / c.named), "ONE\r\n");
        EXPECT_EQ(listFolder(dir.path()), c.listing);
        if (c.folder) {
            EXPECT_EQ(listFolder(dir / c.target), "data.txt\n");
        }
    }
    if (!not_made.empty()) GTEST_SKIP() << "this system makes no such symbolic link:" << not_made;
}

// Named in other letter case or by its short 8.3 name, a file keeps its own name.
TEST(WindowsNames, TheFileKeepsTheNameItsFolderHolds) {
    TempDir dir;
    const fs::path file = dir / "Report of a long name.txt";
    std::wstring short_name(MAX_PATH, L'\0');
    writeBytes(file, "one\n");
    short_name.resize(GetShortPathNameW(file.c_str(), short_name.data(), MAX_PATH));
    std::vector<fs::path> spellings = {dir / "REPORT OF A LONG NAME.TXT", dir / "report of a long name.txt"};
    if (!short_name.empty() && fs::path(short_name).filename() != file.filename()) spellings.push_back(short_name);
    for (const fs::path& spelling : spellings) {
        SCOPED_TRACE(spelling.filename().string());
        writeBytes(file, "one\n");
        EXPECT_EQ(replaceIn(spelling, "one", "ONE").count, 1u);
        EXPECT_EQ(readBytes(file), "ONE\r\n");
        EXPECT_EQ(listFolder(dir.path()), "Report of a long name.txt\n");
    }
    if (spellings.size() < 3) GTEST_SKIP() << "this folder gives no short names";
}

TEST(WindowsLinks, EveryHardLinkSeesTheNewContent) {
    TempDir dir;
    const fs::path file = formerFile(dir, true);
    writeFile(file, linesOf("new\n"), "UTF-8");
    EXPECT_EQ(readBytes(file), "new\r\n");
    EXPECT_EQ(readBytes(dir / "other.txt"), "new\r\n");
    EXPECT_EQ(listFolder(dir.path()), "other.txt\ntarget.txt\n");
}

// The names in a folder, in UTF-16: a name outside the ANSI code page has no narrow form here.
// Listed by the system: the library's listing takes no \\?\ form.
std::vector<std::wstring> namesIn(const fs::path& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Beyond MAX_PATH, in the \\?\ and \\.\ forms, and with a surrogate pair where
// the temporary name cuts the file's own.
TEST(WindowsNames, LongAndPrefixedNames) {
    const std::wstring long_form = L"\\\\?\\";
    struct Case {
        const char* name;
        bool deep;             // three folders of 80 characters on the way: 300 characters in all
        std::wstring file;     // the file's own name
        std::wstring prefix;   // before the whole name, as the run names it
    };
    const Case cases[] = {
        {"300 characters", true, L"a.txt", L""},
        {"300 characters in the \\\\?\\ form", true, L"a.txt", long_form},
        {"\\\\?\\ form", false, L"a.txt", long_form},
        {"\\\\.\\ form", false, L"a.txt", L"\\\\.\\"},
        {"surrogate pair at the cut", false, std::wstring(199, L'a') + L"\U0001F600.txt", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::wstring folder = dir.path().wstring();
        if (c.deep) {
            for (const wchar_t letter : {L'x', L'y', L'z'}) {
                folder += L"\\" + std::wstring(80, letter);
                ASSERT_TRUE(CreateDirectoryW((long_form + folder).c_str(), nullptr)) << GetLastError();
            }
            folder += L"\\" + std::wstring(300 - folder.size() - 2 - c.file.size(), L'd');
            ASSERT_TRUE(CreateDirectoryW((long_form + folder).c_str(), nullptr)) << GetLastError();
        }
        const std::wstring whole = folder + L"\\" + c.file;
        if (c.deep) {
            ASSERT_EQ(whole.size(), 300u);
        }
        writeBytes(long_form + whole, "one\n");

        EXPECT_EQ(replaceIn(c.prefix + whole, "one", "ONE").count, 1u);

        EXPECT_EQ(readBytes(long_form + whole), "ONE\r\n");
        EXPECT_EQ(namesIn(long_form + folder), std::vector<std::wstring>{c.file});
    }
}

// A colon in the name selects a data stream of a file: no new file can take
// its place, and nothing may be made beside it.
TEST(WindowsNames, ADataStreamFailsClearlyAndLeavesNothing) {
    TempDir dir;
    writeBytes(dir / "file.txt", "one\n");
    std::string message;
    EXPECT_EQ(writeFailureKind(dir / "file.txt:s", "UTF-8", "ONE\n", &message), FileError::Kind::cannot_write);
    EXPECT_NE(message.find("data stream"), std::string::npos) << message;
    EXPECT_EQ(readBytes(dir / "file.txt"), "one\n");
    EXPECT_EQ(listFolder(dir.path()), "file.txt\n");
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
            getContent(file, c.encoding);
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
            getContent(file, encoding);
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
    const LineList content = getContent(file, c.encoding);
    EXPECT_EQ(std::string(content[0]), c.text);
    writeFile(file, content, c.encoding);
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

class WindowsStatefulFiles : public testing::TestWithParam<StatefulPageText> {};

TEST_P(WindowsStatefulFiles, LongLinesAndAnOpenLastLineReadAndWriteBack) {
    const StatefulPageText& c = GetParam();
    if (!encodingAvailable(c.encoding)) GTEST_SKIP() << c.encoding << ": this system has no such code page";
    TempDir dir;
    const fs::path file = dir / "text.txt";
    writeBytes(file, c.bytes);
    const LineList content = getContent(file, c.encoding);
    EXPECT_TRUE(content.joined() == c.text) << "sizes " << content.joined().size() << " and " << c.text.size();
    writeFile(file, content, c.encoding);
    // The page's own encoder chooses where to shift; the characters and
    // their sets stay.
    EXPECT_TRUE(sameStatefulText(c.form, readBytes(file), withLineEnds(c.bytes, 1, false, "\r\n")));
}

INSTANTIATE_TEST_SUITE_P(Pages, WindowsStatefulFiles, testing::ValuesIn(statefulPageTexts()), [](const auto& info) {
    std::string name = info.param.encoding;
    for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

}  // namespace
