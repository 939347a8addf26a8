/*
 * Runs a content producer once to count its bytes and again to digest them on their way to a sink,
 * and words the error for a file changed meanwhile.
 */
#include "engine/written_content.h"

#include <optional>
#include <string>
#include <string_view>

WrittenContent::WrittenContent(const SafeReplacement::Producer& produce) : produce_(produce) {
    // The producer must give the same bytes on each run, or this size would not fit what produce
    // sends.
    produce_([&](std::string_view bytes) { size_ += bytes.size(); });
}

void WrittenContent::produce(const SafeReplacement::Sink& sink) {
    // Started afresh, so a repeated call digests its own bytes alone.
    digest_ = ContentDigest();
    produce_([&](std::string_view bytes) {
        digest_.add(bytes);
        sink(bytes);
    });
}

FileError changedDuringRewrite(const std::filesystem::path& file, std::uint64_t written_size, std::uint64_t now_size,
                               bool written_whole, const std::filesystem::path& kept_backup) {
    // With written_whole, now_size must not be below written_size, or the unsigned difference
    // wraps; 130 against 100 gives 30.
    const std::string cause = written_whole ? "another program added " + std::to_string(now_size - written_size) +
                                                  " bytes after the new content while it was written"
                                            : "another program changed it while the new content was written";
    return FileError(file, FileError::Kind::changed_during_rewrite,
                     {.cause = cause,
                      .byte_offset = written_whole ? std::optional<std::uint64_t>(written_size) : std::nullopt,
                      .kept_backup = kept_backup});
}
