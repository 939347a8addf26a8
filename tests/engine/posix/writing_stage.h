#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "engine/file_turn.h"
#include "engine/progress.h"
#include "test_files.h"

// Several pieces of text, so that the writing stage reports from within.
inline std::string largeText() {
    std::string text;
    while (text.size() < 3 * bytes_between_reports) text += "the quick brown fox jumps over the lazy dog\n";
    return text;
}

// A file of largeText() with a second name in another folder, so that a
// rewrite goes through it in place.
struct HardLinkedFile {
    HardLinkedFile() {
        writeBytes(file, former);
        std::filesystem::create_hard_link(file, other_name);
    }
    TempDir dir;
    TempDir elsewhere;
    const std::filesystem::path file = dir / "a.txt";
    const std::filesystem::path other_name = elsewhere / "b.txt";
    const std::string former = largeText();
};

// Calls `act` once, at the writing stage's report from within its `pass`-th
// pass over the text (a rewrite in place makes a dry run first).
class WritingStage : public Progress {
public:
    WritingStage(int pass, std::function<void()> act) : pass_(pass), act_(std::move(act)) {}
    void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
        if (stage != Stage::writing || done >= total) return;
        if (done == 0) ++passes_;
        if (done > 0 && passes_ == pass_ && act_) std::exchange(act_, nullptr)();
    }
    bool acted() const { return !act_; }

private:
    int pass_;
    int passes_ = 0;
    std::function<void()> act_;
};

// One file's turn, as the run takes it.
inline void replaceIn(const std::filesystem::path& file, Progress& progress) { replaceInFile(file, "fox", "FOX", progress); }

inline std::string replaced(std::string text) {
    for (std::size_t at = text.find("fox"); at != std::string::npos; at = text.find("fox", at)) {
        text.replace(at, 3, "FOX");
    }
    return text;
}

