/*
 * Moves a file's bytes into a buffer piece by piece. appendPiece reads through read, which also
 * feeds the digest when one is kept, so the digest covers the bytes in the order they arrive.
 */
#include "engine/input_file.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "engine/file_error.h"

std::size_t InputFile::read(char* into, std::size_t most) {
    const std::size_t got = readSome(into, most);
    if (digest_) digest_->add(std::string_view(into, got));
    return got;
}

std::optional<std::uint64_t> InputFile::digest() const noexcept {
    if (!digest_) return std::nullopt;
    return digest_->value();
}

std::size_t InputFile::appendPiece(FileText& buffer) {
    const std::size_t filled = buffer.size();
    const std::size_t room = buffer.capacity() - filled;
    // With 10 KiB of room left the piece is 10 KiB; a full buffer grows, so a file longer than the
    // reserved capacity is still read on.
    const std::size_t piece = room > 0 ? std::min(room, read_piece_size) : read_piece_size;
    buffer.resize(filled + piece);
    const std::size_t got = read(buffer.data() + filled, piece);
    buffer.resize(filled + got);
    return got;
}

void reserveTotal(FileText& buffer, std::uint64_t total, const std::filesystem::path& file) {
    try {
        // reserve would throw std::length_error here, which the handler below does not catch.
        if (total > buffer.max_size()) throw std::bad_alloc();
        buffer.reserve(static_cast<std::size_t>(total));
    } catch (const std::bad_alloc&) {
        throw FileError(file, FileError::Kind::cannot_read, {.cause = "the file is too large for the memory available"});
    }
}
