#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content_digest.h"
#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/file_version.h"
#include "engine/input_file.h"
#include "engine/line_ends.h"
#include "test_files.h"
#include "test_platform.h"

namespace {

namespace fs = std::filesystem;

std::uint64_t digestOf(std::string_view bytes, std::size_t piece = std::string_view::npos) {
    ContentDigest digest;
    for (std::size_t at = 0; at < bytes.size(); at += piece) digest.add(bytes.substr(at, piece));
    return digest.value();
}

// Several stripes and a part of one, so that every way of cutting it shows.
std::string sampleText() {
    std::string text;
    for (int i = 0; i < 150; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

TEST(ContentDigest, TheSameBytesInAnyPiecesGiveOneDigest) {
    const std::string text = sampleText();
    const std::uint64_t whole = digestOf(text);
    for (const std::size_t piece : {1, 3, 7, 8, 31, 32, 33, 64, 149}) {
        EXPECT_EQ(digestOf(text, piece), whole) << "in pieces of " << piece;
    }
}

TEST(ContentDigest, AnyChangedByteOrLengthGivesAnother) {
    const std::string text = sampleText();
    const std::uint64_t whole = digestOf(text);
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (const char flip : {'\x01', '\x80'}) {
            std::string changed = text;
            changed[at] = static_cast<char>(changed[at] ^ flip);
            EXPECT_NE(digestOf(changed), whole) << "byte " << at;
        }
        EXPECT_NE(digestOf(std::string_view(text).substr(0, at)), whole) << "cut to " << at;
    }
    // Zero bytes at the end are not the padding of a shorter input.
    EXPECT_NE(digestOf("abc"), digestOf(std::string("abc\0", 4)));
    EXPECT_NE(digestOf(""), digestOf(std::string(32, '\0')));
}

// The status-change time against the clock: where a change made now could
// leave it as it is, the bytes are what tells.
TEST(TimesMayHideChange, OnlyATimeClearlyPastShowsEveryChange) {
    const std::int64_t now = 1'000 * clock_units_per_second;
    const std::int64_t second = clock_units_per_second;
    const struct {
        std::int64_t changed;
        bool may_hide;
    } cases[] = {
        {now - 3 * second, false}, {now - 2 * second - 1, false}, {now - 2 * second + 1, true},
        {now, true},  {now + 60 * second, true},  // a clock set back since
        {0, true},                                 // a file system that keeps no such time
    };
    for (const auto& c : cases) {
        FileVersion version;
        version.changed = c.changed;
        EXPECT_EQ(timesMayHideChange(version, now), c.may_hide) << "changed at " << c.changed;
    }
}

// A clock coarser than the time between the read and another program's
// same-size write, as on ext2 or FAT: every time and the size stay as they
// were read, and only the bytes differ from the digest taken at the read.
TEST(CoarseClock, ASameSizeWriteThatNoTimeShowsIsFoundByItsBytes) {
    const std::string former = "fox and dog\n";
    const std::string theirs = "fox and cat\n";
    const struct {
        const char* name;
        std::string digested;  // the bytes the read saw
        bool refused;
    } cases[] = {
        {"the read saw the former bytes", former, true},
        {"the read saw the bytes there now", theirs, false},
    };
    std::vector<bool> ways = {false};
    if (hard_links_rewritten_in_place) ways.push_back(true);
    for (const auto& c : cases) {
        for (const bool linked : ways) {
            SCOPED_TRACE(std::string(c.name) + (linked ? ", with a second hard link" : ", a lone file"));
            TempDir dir;
            const fs::path file = dir / "a.txt";
            writeBytes(file, former);
            TempDir elsewhere;
            if (linked) fs::create_hard_link(file, elsewhere / "link.txt");
            writeBytes(file, theirs);
            FileVersion coarse = InputFile(file).version();
            coarse.content = digestOf(c.digested);
            const LineList content(FileText("FOX and dog\n"), Progress::none(), coarse);

            std::optional<FileError::Kind> failure;
            try {
                writeFile(file, content, "UTF-8");
            } catch (const FileError& error) {
                failure = error.kind();
                EXPECT_EQ(error.file(), file);
            }
            if (c.refused) {
                EXPECT_EQ(failure, FileError::Kind::changed_by_another_program);
                EXPECT_EQ(readBytes(file), theirs);
            } else {
                EXPECT_EQ(failure, std::nullopt);
                EXPECT_EQ(readBytes(file), "FOX and dog" + std::string(platformLineEnd()));
            }
            EXPECT_EQ(listFolder(dir.path()), "a.txt\n");
        }
    }
}

}  // namespace
