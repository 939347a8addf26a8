#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/charset_detector.h"
#include "engine/file_error.h"
#include "engine/input_file.h"
#include "engine/large_buffer.h"
#include "engine/progress.h"
#include "engine/utf8_validation.h"
#include "replace_frame.h"

namespace {

// UTF-16 and UTF-32 text holds NUL bytes; the marks cover both byte orders
// (FF FE also begins UTF-32LE's).
bool startsWithWideMark(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
           bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4));
}

// Throws FileError (binary_file) when bytes[from...] hold a NUL.
void refuseNul(const InputFile& file, const FileText& bytes, std::size_t from) {
    const void* nul = std::memchr(bytes.data() + from, '\0', bytes.size() - from);
    if (!nul) return;
    const auto offset = static_cast<std::uint64_t>(static_cast<const char*>(nul) - bytes.data());
    throw FileError(file.path(), FileError::Kind::binary_file,
                    {.cause = "NUL byte at offset " + std::to_string(offset) +
                              " and no UTF-16 or UTF-32 byte-order mark",
                     .byte_offset = offset});
}

// The whole file. Each piece is checked for NUL as it comes in, and room for
// the whole file is made only after the first one, so that a large binary file
// is refused at once, as binary rather than as too large.
FileText readTextBytes(InputFile& file, Progress& progress) {
    FileText bytes;
    reserveTotal(bytes, std::min<std::uint64_t>(file.size() + 1, read_piece_size), file.path());
    bool at_end = false;
    while (!at_end && bytes.size() < 4) at_end = file.appendPiece(bytes) == 0;
    const bool nul_allowed = startsWithWideMark(bytes);
    if (!nul_allowed) refuseNul(file, bytes, 0);
    reserveTotal(bytes, std::max<std::uint64_t>(file.size() + 1, bytes.size()), file.path());
    while (!at_end) {
        progress.advance(Progress::Stage::reading, bytes.size(), file.size());
        const std::size_t from = bytes.size();
        at_end = file.appendPiece(bytes) == 0;
        if (!nul_allowed) refuseNul(file, bytes, from);
    }
    return bytes;
}

}  // namespace

std::optional<std::string> ReplaceFrame::getCoding(const std::filesystem::path& fn, Progress& progress) {
    FileText bytes;
    {
        InputFile file(fn);
        bytes = readTextBytes(file, progress);
    }
    // The detector often takes a short UTF-8 text with a few accented letters
    // for a single-byte page, in which they would be garbled, found by no
    // search, and a replacement written in single bytes. Text in any other
    // encoding is hardly ever well-formed UTF-8.
    if (isUtf8BeyondAscii(bytes, progress, Progress::Stage::detecting)) {
        progress.advance(Progress::Stage::detecting, bytes.size(), bytes.size());
        return "UTF-8";
    }
    // The detector takes the whole buffer in one call, which is not cut.
    CharsetDetector detector;
    if (!detector.feed(bytes)) {
        throw FileError(fn, FileError::Kind::cannot_read, {.cause = "the encoding detector ran out of memory"});
    }
    std::optional<std::string> coding = detector.finish();
    progress.advance(Progress::Stage::detecting, bytes.size(), bytes.size());
    return coding;
}
