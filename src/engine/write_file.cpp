#include <optional>
#include <string>

#include "engine/encoding_name.h"
#include "engine/file_turn.h"
#include "engine/line_ends.h"
#include "engine/safe_replacement.h"
#include "engine/text_encoder.h"
#include "engine/write_file.h"

// Progress in lines handed to the encoder, whose bytes go to the file as they come.
void writeFile(const std::filesystem::path& fn, const LineList& content, const std::optional<std::string>& coding,
               Progress& progress, std::optional<Progress::Finishing>& finishing) {
    SafeReplacement replacement(fn, content.versionRead());
    // "UTF-16"/"UTF-32" keep the byte order of the BOM that the file starts with.
    const std::string encoding = converterEncoding(coding, replacement.leadingBytes(4));
    const SafeReplacement::Producer produce = [&](const SafeReplacement::Sink& sink) {
        TextEncoder encoder(fn, encoding, platformLineEnd(), sink);
        // Encoded in the file's own encoding, the mark comes back as the bytes it was read from.
        if (content.hasByteOrderMark()) encoder.add(LineList::byte_order_mark, 0);
        std::size_t written = 0;
        std::size_t next_report = 0;
        content.forEachRun([&](std::string_view run, std::size_t first_line) {
            if (written >= next_report) {
                progress.advance(Progress::Stage::writing, first_line, content.size());
                next_report = written + bytes_between_reports;
            }
            written += run.size();
            encoder.add(run, first_line);
        });
        encoder.finish();
        progress.advance(Progress::Stage::writing, content.size(), content.size());
    };
    replacement.write(
        produce, [&] { progress.advance(Progress::Stage::writing, content.size(), content.size()); },
        [&] { finishing.emplace(progress); });
}

void writeFile(const std::filesystem::path& fn, const LineList& content, const std::optional<std::string>& coding,
               Progress& progress) {
    std::optional<Progress::Finishing> finishing;
    writeFile(fn, content, coding, progress, finishing);
}
