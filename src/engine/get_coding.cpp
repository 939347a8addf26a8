#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/encoding_detection.h"
#include "engine/encoding_hint.h"
#include "engine/file_error.h"
#include "engine/file_turn.h"
#include "engine/file_view.h"
#include "engine/input_file.h"
#include "engine/interrupted_rewrite.h"
#include "engine/large_buffer.h"
#include "engine/progress.h"
#include "engine/text_finder.h"

namespace {

// UTF-16 and UTF-32 text holds NUL bytes; the marks cover both byte orders
// (FF FE also begins UTF-32LE's).
bool startsWithWideMark(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
           bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4));
}

// Throws FileError (binary_file) when `piece`, which starts at `offset` in
// the file, holds a NUL.
void refuseNul(const InputFile& file, std::string_view piece, std::uint64_t offset) {
    const std::size_t nul = findByte(piece, '\0');
    if (nul == std::string_view::npos) return;
    offset += nul;
    throw FileError(file.path(), FileError::Kind::binary_file,
                    {.cause = "NUL byte at offset " + std::to_string(offset) +
                              " and no UTF-16 or UTF-32 byte-order mark",
                     .byte_offset = offset});
}

// The whole file. Each piece is checked for NUL as it comes in, and room for
// the whole file is made only after the first one, so that a large binary file
// is refused at once, as binary rather than as too large.
FileText readTextBytes(InputFile& file, bool nul_allowed, Progress& progress) {
    FileText bytes;
    reserveTotal(bytes, std::min<std::uint64_t>(file.size() + 1, read_piece_size), file.path());
    bool at_end = file.appendPiece(bytes) == 0;
    if (!nul_allowed) refuseNul(file, bytes, 0);
    reserveTotal(bytes, std::max<std::uint64_t>(file.size() + 1, bytes.size()), file.path());
    while (!at_end) {
        progress.advance(Progress::Stage::reading, bytes.size(), file.size());
        const std::size_t from = bytes.size();
        at_end = file.appendPiece(bytes) == 0;
        if (!nul_allowed) refuseNul(file, std::string_view(bytes).substr(from), from);
    }
    return bytes;
}

// A view's pages are read in as the check for NUL first touches them.
void checkView(const InputFile& file, std::string_view bytes, bool nul_allowed, Progress& progress) {
    for (std::size_t offset = 0; offset < bytes.size(); offset += bytes_between_reports) {
        progress.advance(Progress::Stage::reading, offset, bytes.size());
        if (!nul_allowed) refuseNul(file, bytes.substr(offset, bytes_between_reports), offset);
    }
}

}  // namespace

std::optional<std::string> getCoding(const std::filesystem::path& fn, Progress& progress) {
    std::optional<FileView> view;
    FileText read;
    // Before the file is opened: clearing a stale mark changes its version.
    refuseInterruptedRewrite(fn);
    {
        InputFile file(fn);
        const bool nul_allowed = startsWithWideMark(file.leadingBytes(4));
        view = FileView::of(file);
        if (view) {
            checkView(file, view->bytes(), nul_allowed, progress);
        } else {
            read = readTextBytes(file, nul_allowed, progress);
        }
    }
    const std::string_view bytes = view ? view->bytes() : std::string_view(read);
    return detectEncoding(fn, bytes, legacyEncodingHint(), progress);
}
