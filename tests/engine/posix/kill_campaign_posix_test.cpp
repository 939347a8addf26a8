// A turn killed at its reports, from the read to the last piece of the write
// (the first and last of each stage and pass, and some sixteen between): the file is
// wholly old or new, or a whole backup is named by the next turn on any of
// its names; nothing else stays beside it.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "engine/file_error.h"
#include "test_files.h"
#include "writing_stage.h"

namespace {

namespace fs = std::filesystem;

class KillAtReport : public Progress {
public:
    explicit KillAtReport(int report) : left_(report) {}
    void report(Stage, std::uint64_t, std::uint64_t) override {
        if (--left_ == 0) ::kill(::getpid(), SIGKILL);
    }

private:
    int left_;
};

struct Report {
    Progress::Stage stage;
    bool edge;  // at the start or the end of a pass (done 0, or all)
};

// Each report of a whole turn over `file`, which it replaces.
std::vector<Report> reportsOfATurn(const fs::path& file) {
    class Reports : public Progress {
    public:
        void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
            made.push_back({stage, done == 0 || done >= total});
        }
        std::vector<Report> made;
    } reports;
    replaceIn(file, reports);
    return reports.made;
}

// Report numbers, from 1: where each stage and each pass begins and ends,
// the stop points between the passes among them, and evenly between.
std::set<int> reportsToKillAt(const std::vector<Report>& reports) {
    std::set<int> chosen;
    const int count = static_cast<int>(reports.size());
    for (int at = 0; at < count; ++at) {
        if (at == 0 || at + 1 == count || reports[at].edge || reports[at].stage != reports[at - 1].stage ||
            reports[at].stage != reports[at + 1].stage) {
            chosen.insert(at + 1);
        }
    }
    for (int at = 1; at <= count; at += std::max(1, count / 16)) chosen.insert(at);
    return chosen;
}

fs::path backupIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".backup-") != std::string::npos) return entry.path();
    }
    return {};
}

void killAtEveryReport(bool hard_linked) {
    const std::string former = largeText();
    std::set<int> reports;
    {
        TempDir dir;
        TempDir elsewhere;
        writeBytes(dir / "a.txt", former);
        if (hard_linked) fs::create_hard_link(dir / "a.txt", elsewhere / "b.txt");
        reports = reportsToKillAt(reportsOfATurn(dir / "a.txt"));
    }
    // Reading, the dry run, the backup copy and the write.
    EXPECT_GT(reports.size(), hard_linked ? 12u : 6u);
    for (const int report : reports) {
        SCOPED_TRACE("killed at report " + std::to_string(report));
        TempDir dir;
        TempDir elsewhere;
        const fs::path file = dir / "a.txt";
        writeBytes(file, former);
        if (hard_linked) fs::create_hard_link(file, elsewhere / "b.txt");

        const int code = exitCodeInChild([&] {
            KillAtReport kill(report);
            replaceIn(file, kill);
            return 0;
        });
        ASSERT_EQ(code, 128 + SIGKILL);

        const fs::path backup = backupIn(dir.path());
        const std::string left = readBytes(file);
        if (left != former && left != replaced(former)) {
            ASSERT_FALSE(backup.empty()) << "torn, with no backup:\n" << listFolder(dir.path());
        }
        const fs::path next = hard_linked ? elsewhere / "b.txt" : file;
        try {
            replaceIn(next, Progress::none());
            EXPECT_TRUE(backup.empty()) << "a backup beside the file went unseen";
            EXPECT_EQ(readBytes(file), replaced(former));
            EXPECT_EQ(listFolder(dir.path()), "a.txt\n");
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), FileError::Kind::interrupted_rewrite_found) << error.what();
            EXPECT_EQ(fs::absolute(error.details().kept_backup), fs::absolute(backup));
            EXPECT_EQ(readBytes(backup), former);
            EXPECT_EQ(readBytes(file), left);
            EXPECT_EQ(listFolder(dir.path()), backup.filename().string() + "\na.txt\n");
        }
    }
}

TEST(KillCampaign, AFileRewrittenInPlaceIsWholeOrItsBackupIsNamed) { killAtEveryReport(true); }

TEST(KillCampaign, AFileReplacedByANewOneIsWholeAndNothingStaysBeside) { killAtEveryReport(false); }

}  // namespace
