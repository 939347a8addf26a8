#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/converter.h"
#include "engine/file_turn.h"
#include "engine/line_ends.h"
#include "engine/utf8_validation.h"
#include "test_files.h"

namespace {

using Stage = Progress::Stage;

struct Report {
    Stage stage;
    std::uint64_t done;
    std::uint64_t total;
};

class RecordedProgress : public Progress {
public:
    std::vector<Report> reports;
    void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
        reports.push_back({stage, done, total});
    }
};

const char* nameOf(Stage stage) {
    constexpr const char* names[] = {"reading", "detecting", "decoding", "replacing", "writing"};
    return names[static_cast<int>(stage)];
}

// About 12 MiB in lines of 64 bytes with a SUB on every tenth: several
// pieces of every kind. `line` is the line's text, the same every time.
std::string manyLines(const std::string& line, std::size_t count) {
    std::string text;
    text.reserve((line.size() + 2) * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += line;
        if (i % 10 == 9) text += '\x1A';
        text += '\n';
    }
    return text;
}

// The text as the run writes it back: no SUB, its line ends the platform's.
std::string asRewritten(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\x1A') continue;
        if (c == '\n') {
            out += platformLineEnd();
        } else {
            out += c;
        }
    }
    return out;
}

// Every stage, in the order of a file's turn, each with values that rise
// within each pass of it, over several pieces; the result is that of a run
// without progress.
TEST(Progress, EachStageReportsRisingValuesOverAFileOfManyPieces) {
    const std::string ascii_line(63, 'a');
    const std::string chinese_line = "中文字的一行，" + std::string(42, 'b');
    struct Case {
        const char* name;
        std::string text;  // UTF-8
        std::string coding;
    };
    const Case cases[] = {
        {"utf-8", manyLines(chinese_line, 200'000), "UTF-8"},
        {"big5, decoded by table", manyLines(chinese_line, 200'000), "BIG5"},
        {"ascii", manyLines(ascii_line, 200'000), "ASCII"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto encode = [&](const std::string& utf8) {
            if (c.coding != "BIG5") return utf8;
            Converter converter("test", "UTF-8", "BIG5");
            std::string out(utf8.size(), '\0');
            const char* in = utf8.data();
            std::size_t in_left = utf8.size();
            char* to = out.data();
            std::size_t to_left = out.size();
            EXPECT_NE(converter.convert(&in, &in_left, &to, &to_left), static_cast<std::size_t>(-1));
            out.resize(out.size() - to_left);
            return out;
        };
        writeBytes(dir / "f.txt", encode(c.text));

        RecordedProgress progress;
        const std::optional<std::string> coding = getCoding(dir / "f.txt", progress);
        EXPECT_EQ(coding, c.coding);
        LineList content = getContent(dir / "f.txt", coding, progress);
        const LineReplacement found = replaceInLines(content, "\x1A", "", progress);
        EXPECT_EQ(found.count, 20'000u);
        writeFile(dir / "f.txt", content, coding, progress);
        // Not EXPECT_EQ: gtest's diff of two 12 MB texts would take minutes.
        const std::string written = readBytes(dir / "f.txt");
        const std::string expected = encode(asRewritten(c.text));
        EXPECT_TRUE(written == expected)
            << written.size() << " bytes written, " << expected.size() << " expected, first difference at byte "
            << (std::mismatch(written.begin(), written.end(), expected.begin(), expected.end()).first - written.begin());

        std::map<Stage, std::size_t> reports_of;
        const Report* previous = nullptr;
        for (const Report& report : progress.reports) {
            ++reports_of[report.stage];
            EXPECT_LE(report.done, report.total) << nameOf(report.stage);
            // Reading comes twice, once for the detector, once for the text.
            if (previous && previous->stage == report.stage) {
                EXPECT_LE(previous->done, report.done) << nameOf(report.stage);
            } else if (previous) {
                EXPECT_LT(previous->stage, report.stage == Stage::reading ? Stage::writing : report.stage)
                    << nameOf(previous->stage) << " then " << nameOf(report.stage);
            }
            previous = &report;
        }
        for (const Stage stage : {Stage::reading, Stage::detecting, Stage::decoding, Stage::replacing, Stage::writing}) {
            EXPECT_GE(reports_of[stage], 3u) << nameOf(stage);
        }
        ASSERT_FALSE(progress.reports.empty());
        EXPECT_EQ(progress.reports.back().stage, Stage::writing);
        EXPECT_EQ(progress.reports.back().done, progress.reports.back().total);
    }
}

// Detection turns between its pieces too, so a run can stop within it: the
// stop passes out of getCoding as it comes.
TEST(Progress, DetectionCanStopBetweenItsPieces) {
    class StopWithinDetecting : public Progress {
        void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
            within_ = stage == Stage::detecting && done > 0 && done < total;
        }
        bool stopRequested() override { return within_; }
        bool within_ = false;
    };
    // Single-byte Cyrillic, which the check for UTF-8 turns down at its first letter.
    std::string text;
    while (text.size() < 1024 * 1024) text += "\xCF\xF0\xEE\xE2\xE5\xF0\xFC\xF2\xE5 \xE8\xEC\xFF \xF4\xE0\xE9\xEB\xE0.\n";
    TempDir dir;
    writeBytes(dir / "f.txt", text);
    StopWithinDetecting progress;
    EXPECT_THROW(getCoding(dir / "f.txt", progress), RunStopped);
    EXPECT_TRUE(progress.stopped());
}

// The pieces are cut where no character, line end or line crosses them, so
// the work comes out as if done in one piece: a character, a CR LF pair and a
// line each put across the first cut at every offset.
TEST(Progress, PiecesCutNothingInTwo) {
    constexpr std::size_t piece = bytes_between_reports;
    for (std::size_t shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(shift);
        std::string text(piece - 2 + shift, 'a');
        text += "\xE4\xB8\xAD" "\r\nb\xE2\x82";  // 中, CR LF, b, and a character cut short
        std::string rest(100, 'c');
        text += rest;
        EXPECT_EQ(firstInvalidUtf8(text, Progress::none(), Stage::decoding), firstInvalidUtf8(text));

        FileText normalised(text);
        normaliseLineEnds(normalised);
        const std::size_t cr = text.find('\r');
        const std::string expected = text.substr(0, cr) + text.substr(cr + 1);
        EXPECT_EQ(std::string_view(normalised), expected);

        const LineList lines(normalised);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].size(), piece - 2 + shift + 4);
        EXPECT_EQ(lines.joined(), expected);
    }
    // A lone CR just before a cut, and an LF just after it: two line ends.
    FileText crs(std::string(piece - 1, 'a') + "\r\n\r" + "\nz");
    normaliseLineEnds(crs);
    EXPECT_EQ(std::string_view(crs).substr(piece - 1), "\n\nz");
}

}  // namespace
