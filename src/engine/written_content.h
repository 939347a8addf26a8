#pragma once

#include <cstdint>
#include <filesystem>

#include "engine/content_digest.h"
#include "engine/file_error.h"
#include "engine/safe_replacement.h"

// The new content of a rewrite in place, as its writer sees it: its size,
// known from a dry run before the file changes (which also finds a character
// the encoding lacks there, while nothing is lost), and the digest of the
// bytes the last pass wrote, for the look at the file once written.
class WrittenContent {
public:
    explicit WrittenContent(const SafeReplacement::Producer& produce);

    std::uint64_t size() const noexcept { return size_; }
    // Hands the content to `sink` and digests it; each pass starts afresh.
    void produce(const SafeReplacement::Sink& sink);
    std::uint64_t digest() const noexcept { return digest_.value(); }

private:
    const SafeReplacement::Producer& produce_;
    std::uint64_t size_ = 0;
    ContentDigest digest_;
};

// The failure of a rewrite in place whose file, `now_size` bytes long once
// written, does not hold just the `written_size` bytes written: it holds
// them and more after them when `written_whole`, else other bytes. Nothing
// is undone: the file keeps the other program's bytes, `kept_backup` the
// former content.
FileError changedDuringRewrite(const std::filesystem::path& file, std::uint64_t written_size, std::uint64_t now_size,
                               bool written_whole, const std::filesystem::path& kept_backup);
