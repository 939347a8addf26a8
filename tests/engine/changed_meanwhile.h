#pragma once

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "test_files.h"
#include "test_platform.h"

// What another program does to a.txt after the run has read it, and what
// the folder holds afterwards: the other program's doing, untouched.
struct Change {
    const char* name;
    std::function<void(const TempDir&)> make;
    std::string listing;
    std::optional<std::string> a_txt;  // none: there is no a.txt
    // What else must still be as the other program left it.
    std::function<void(const TempDir&)> still_made = [](const TempDir&) {};
    // Deletes the name or renames another file over it.
    bool takes_the_name = false;
};

inline void PrintTo(const Change& change, std::ostream* os) { *os << change.name; }

inline std::string testNameOf(const testing::TestParamInfo<Change>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

inline const std::string former_text = "fox and dog\n";

// Runs `action` once, at the first report of the writing stage: while the
// new content is being made, after the write has opened the file.
class DuringTheWrite : public Progress {
public:
    explicit DuringTheWrite(std::function<void()> action) : action_(std::move(action)) {}

private:
    void report(Stage stage, std::uint64_t, std::uint64_t) override {
        if (stage != Stage::writing || !action_) return;
        std::function<void()> action = std::move(action_);
        action_ = nullptr;
        action();
    }

    std::function<void()> action_;
};

// Makes `change` between the read and the write and during the write, in
// both ways of writing (a lone file, and where links are rewritten in place,
// one with a second hard link): the write stops, and the file is left as the
// other program left it, with nothing made beside it.
inline void expectChangeKept(const Change& change) {
    std::vector<bool> ways = {false};
    if (hard_links_rewritten_in_place) ways.push_back(true);
    for (const bool during : {false, true}) {
        for (const bool linked : ways) {
            if (during && linked && change.takes_the_name && name_held_while_rewritten_in_place) continue;
            SCOPED_TRACE(std::string(during ? "during the write, " : "before the write, ") +
                         (linked ? "with a second hard link" : "a lone file"));
            TempDir dir;
            writeBytes(dir / "a.txt", former_text);
            TempDir elsewhere;  // the second link, out of the folder's listing
            if (linked) std::filesystem::create_hard_link(dir / "a.txt", elsewhere / "link.txt");
            const std::optional<std::string> coding = getCoding(dir / "a.txt");
            LineList content = getContent(dir / "a.txt", coding);
            ASSERT_EQ(replaceInLines(content, "fox", "FOX").count, 1u);

            DuringTheWrite progress([&] { change.make(dir); });
            if (!during) change.make(dir);
            try {
                writeFile(dir / "a.txt", content, coding, during ? static_cast<Progress&>(progress) : Progress::none());
                ADD_FAILURE() << "the write went on";
            } catch (const FileError& error) {
                EXPECT_EQ(error.kind(), FileError::Kind::changed_by_another_program) << error.what();
                EXPECT_EQ(error.file(), dir / "a.txt");
            }

            EXPECT_EQ(listFolder(dir.path()), change.listing);
            if (change.a_txt) {
                EXPECT_EQ(readBytes(dir / "a.txt"), *change.a_txt);
            }
            change.still_made(dir);
            if (linked) {
                EXPECT_EQ(listFolder(elsewhere.path()), "link.txt\n");
            }
        }
    }
}
