#include <string>

#include "engine/encoding_name.h"
#include "engine/line_ends.h"
#include "safe_replacement.h"
#include "engine/text_encoder.h"
#include "replace_frame.h"

void ReplaceFrame::writeFile(const std::filesystem::path& fn, const LineList& content,
                             const std::optional<std::string>& coding) {
    SafeReplacement replacement(fn);
    // "UTF-16"/"UTF-32" keep the byte order of the BOM that the file starts with.
    const std::string encoding = converterEncoding(coding, replacement.leadingBytes(4));
    replacement.write([&](const SafeReplacement::Sink& sink) {
        TextEncoder encoder(fn, encoding, platformLineEnd(), sink);
        // Encoded in the file's own encoding, the mark comes back as the bytes it was read from.
        if (content.hasByteOrderMark()) encoder.add(LineList::byte_order_mark, 0);
        content.forEachRun([&](std::string_view run, std::size_t first_line) { encoder.add(run, first_line); });
        encoder.finish();
    });
}
