#include "engine/read_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/converter.h"
#include "engine/decode_table.h"
#include "engine/file_error.h"
#include "engine/input_file.h"
#include "engine/utf8_validation.h"

namespace {

FileError invalidBytes(const InputFile& file, const std::string& encoding, std::uint64_t offset,
                       const std::string& cause) {
    return FileError(file.path(), FileError::Kind::invalid_bytes,
                     {.cause = cause, .encoding = encoding, .byte_offset = offset});
}

FileError notValidAt(const InputFile& file, const std::string& encoding, std::uint64_t offset) {
    return invalidBytes(file, encoding, offset, "byte offset " + std::to_string(offset) + " is not valid " + encoding);
}

FileError endsInsideCharacter(const InputFile& file, const std::string& encoding, std::uint64_t offset) {
    return invalidBytes(file, encoding, offset,
                        "the file ends inside a " + encoding + " character at byte offset " + std::to_string(offset));
}

// The decoded text so far, and how it grows: reserved ahead from the ratio of
// output to input seen so far, so a large file is copied at most a few times.
class DecodedText {
public:
    explicit DecodedText(const InputFile& file) : file_(file) {}

    // Output room for at least `bytes` more; hands back where to write.
    char* room(std::size_t bytes, std::uint64_t input_consumed) {
        const std::size_t filled = text_.size();
        if (text_.capacity() - filled < bytes) grow(filled + bytes, input_consumed);
        text_.resize(filled + bytes);
        return text_.data() + filled;
    }
    // Keeps the output up to `end`, which room() handed out.
    void keepUpTo(const char* end) { text_.resize(static_cast<std::size_t>(end - text_.data())); }
    FileText take() { return std::move(text_); }

private:
    void grow(std::size_t needed, std::uint64_t input_consumed) {
        std::uint64_t wanted = needed;
        if (input_consumed > 0) {
            // Expect the rest of the file to decode at the ratio seen so far.
            const double ratio = static_cast<double>(text_.size()) / static_cast<double>(input_consumed);
            const auto expected = static_cast<std::uint64_t>(ratio * 1.05 * static_cast<double>(file_.size()));
            wanted = std::max<std::uint64_t>(wanted, expected + (needed - text_.size()));
        }
        // At least half as much again, so that growing stays linear overall.
        wanted = std::max<std::uint64_t>(wanted, text_.capacity() + text_.capacity() / 2);
        reserveTotal(text_, wanted, file_.path());
    }

    const InputFile& file_;
    FileText text_;
};

// decodeToUtf8 for an encoding that a table decodes.
FileText decodeByTable(InputFile& file, const std::string& encoding, const DecodeTable& table, Progress& progress) {
    DecodedText text(file);
    std::vector<char> piece(read_piece_size);
    std::size_t held = 0;           // a lead byte left from the last piece
    std::uint64_t piece_offset = 0;  // where in the file piece[0] came from
    for (;;) {
        progress.advance(Progress::Stage::decoding, piece_offset, file.size());
        const std::size_t got = file.read(piece.data() + held, piece.size() - held);
        const std::size_t size = held + got;
        const auto [read, end] = table.decode({piece.data(), size}, text.room(3 * size + 8, piece_offset));
        text.keepUpTo(end);
        const std::uint64_t offset = piece_offset + read;
        held = size - read;
        if (held > 1 || (held == 1 && !table.isLeadByte(static_cast<unsigned char>(piece[read])))) {
            throw notValidAt(file, encoding, offset);
        }
        if (got == 0) {
            if (held > 0) throw endsInsideCharacter(file, encoding, offset);
            return text.take();
        }
        if (held == 1) piece[0] = piece[read];  // a lead byte waits for the next piece
        piece_offset = offset;
    }
}

}  // namespace

FileText readUtf8Text(InputFile& file, const std::string& encoding, Progress& progress) {
    FileText text;
    reserveTotal(text, file.size() + 1, file.path());
    do {
        progress.advance(Progress::Stage::reading, text.size(), file.size());
    } while (file.appendPiece(text) > 0);
    if (const auto offset = firstInvalidUtf8(text, progress, Progress::Stage::decoding)) {
        throw notValidAt(file, encoding, *offset);
    }
    return text;
}

FileText decodeToUtf8(InputFile& file, const std::string& encoding, Progress& progress) {
    Converter converter(file.path(), encoding, "UTF-8");
    // An encoding that holds letters back goes by its table at any size: iconv
    // would join the letters and their marks.
    const DecodeTable::Scope scope = file.size() >= table_worthwhile_bytes ? DecodeTable::Scope::any_encoding
                                                                           : DecodeTable::Scope::letters_held_back_only;
    if (const std::optional<DecodeTable> table = DecodeTable::build(converter, scope)) {
        return decodeByTable(file, encoding, *table, progress);
    }
    DecodedText text(file);
    std::vector<char> piece(read_piece_size);
    std::size_t held = 0;             // bytes at the front of `piece` not yet decoded
    std::uint64_t held_offset = 0;    // where in the file piece[0] came from
    for (;;) {
        progress.advance(Progress::Stage::decoding, held_offset, file.size());
        const std::size_t got = file.read(piece.data() + held, piece.size() - held);
        held += got;
        const char* in = piece.data();
        std::size_t in_left = held;
        while (in_left > 0) {
            // Three output bytes for each input byte fit nearly every encoding;
            // the loop goes round again for the rest.
            const std::size_t out_size = 3 * in_left + 16;
            char* out = text.room(out_size, held_offset + static_cast<std::size_t>(in - piece.data()));
            std::size_t out_left = out_size;
            const std::size_t result = converter.convert(&in, &in_left, &out, &out_left);
            const int error_number = errno;
            text.keepUpTo(out);
            if (result != static_cast<std::size_t>(-1) || error_number == E2BIG) continue;
            const std::uint64_t offset = held_offset + static_cast<std::size_t>(in - piece.data());
            if (error_number == EILSEQ) throw notValidAt(file, encoding, offset);
            if (error_number != EINVAL) throw invalidBytes(file, encoding, offset, std::strerror(error_number));
            break;  // an unfinished sequence at the end of the piece waits for the next one
        }
        held_offset += static_cast<std::size_t>(in - piece.data());
        if (got == 0) {
            if (in_left > 0) throw endsInsideCharacter(file, encoding, held_offset);
            break;
        }
        std::memmove(piece.data(), in, in_left);
        held = in_left;
        if (held == piece.size()) throw notValidAt(file, encoding, held_offset);
    }
    // A stateful encoding may still owe output for its final shift state.
    constexpr std::size_t flush_size = 64;
    char* out = text.room(flush_size, held_offset);
    std::size_t out_left = flush_size;
    if (converter.convert(nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) {
        throw endsInsideCharacter(file, encoding, held_offset);
    }
    text.keepUpTo(out);
    return text.take();
}
