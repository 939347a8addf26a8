#include "engine/text_encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "engine/decode_table.h"
#include "engine/file_error.h"
#include "engine/utf8_validation.h"
#include "engine/text_finder.h"

namespace {

constexpr std::size_t buffer_size = 64 * 1024;

std::string describe(char32_t character, std::string_view utf8) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    // Control characters would garble the message; show only their code.
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return code;
    return std::string(code) + " '" + std::string(utf8) + "'";
}

// Where the first of U+E0000..U+E007F (UTF-8 F3 A0 80 80..F3 A0 81 BF) starts.
std::size_t firstTagCharacter(std::string_view text) {
    for (std::size_t at = text.find('\xF3'); at != std::string_view::npos; at = text.find('\xF3', at + 1)) {
        if (text.size() - at >= 4 && text[at + 1] == '\xA0' && (text[at + 2] == '\x80' || text[at + 2] == '\x81')) {
            return at;
        }
    }
    return text.size();
}

// All of `text` through `converter` and its final shift state, or none when
// it fails or the output would not fit a small buffer.
std::optional<std::string> convertShort(Converter& converter, std::string_view text) {
    converter.reset();
    const char* in = text.data();
    std::size_t in_left = text.size();
    char out[64];
    char* to = out;
    std::size_t to_left = sizeof out;
    const bool converted = converter.convert(&in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1) &&
                           converter.convert(nullptr, nullptr, &to, &to_left) != static_cast<std::size_t>(-1);
    converter.reset();
    if (!converted) return std::nullopt;
    return std::string(out, to);
}

// glibc drops the tag characters without an error in most encodings, and its
// ISO-2022-KR writes just its header in their place: an encoding keeps them
// only when one comes back from the bytes it is written as.
bool keepsTagCharacter(const std::filesystem::path& file, const std::string& encoding, Converter& from_utf8) {
    const std::string_view tag = "\xF3\xA0\x80\x81";  // U+E0001
    const std::optional<std::string> bytes = convertShort(from_utf8, tag);
    if (!bytes) return false;
    Converter to_utf8(file, encoding, "UTF-8");
    return convertShort(to_utf8, *bytes) == tag;
}

}  // namespace

TextEncoder::TextEncoder(const std::filesystem::path& file, const std::string& encoding,
                         std::string_view line_end, Sink sink)
    : file_(file), encoding_(encoding), line_end_(line_end), sink_(std::move(sink)), buffer_(buffer_size, '\0') {
    if (line_end_ != "\n") gathered_.reserve(2 * buffer_size + line_end_.size());
    if (namesUtf8(encoding)) return;
    converter_.emplace(file, "UTF-8", encoding);
    drops_tag_characters_ = !keepsTagCharacter(file, encoding, *converter_);
}

void TextEncoder::add(std::string_view text, std::size_t first_line) {
    // Asked for the whole text, which the line ends below may cut small.
    if (converter_) considerTable(text.size());
    if (line_end_ == "\n") {
        emit(text, first_line);
        return;
    }
    // Lines go on with their ends written out, gathered into pieces of about
    // the buffer's size: one call to emit for each line and its end cost more
    // than encoding them.
    std::size_t line = first_line;
    std::size_t gathered_first_line = line;
    gathered_.clear();
    const auto emitGathered = [&] {
        if (!gathered_.empty()) emit(gathered_, gathered_first_line);
        gathered_.clear();
    };
    while (!text.empty()) {
        const std::size_t lf = findByte(text, '\n');
        const std::string_view content = text.substr(0, lf);
        if (content.size() >= buffer_size) {
            // A long line goes as it stands, without a copy.
            emitGathered();
            emit(content, line);
            if (lf != std::string_view::npos) emit(line_end_, line);
        } else {
            if (gathered_.empty()) gathered_first_line = line;
            gathered_.append(content);
            if (lf != std::string_view::npos) gathered_.append(line_end_);
            if (gathered_.size() >= buffer_size) emitGathered();
        }
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
        ++line;
    }
    emitGathered();
}

void TextEncoder::finish() {
    if (converter_) {
        for (;;) {
            char* out = buffer_.data() + used_;
            std::size_t out_left = buffer_.size() - used_;
            const std::size_t result = converter_->convert(nullptr, nullptr, &out, &out_left);
            used_ = out - buffer_.data();
            if (result != static_cast<std::size_t>(-1)) break;
            if (errno != E2BIG || used_ == 0) {
                throw FileError(file_, FileError::Kind::unencodable_character,
                                {.cause = std::string("ending the text: ") + std::strerror(errno),
                                 .encoding = encoding_});
            }
            flush();
        }
    }
    flush();
}

void TextEncoder::emit(std::string_view text, std::size_t first_line) {
    if (converter_) {
        convert(text, first_line);
    } else if (text.size() >= buffer_.size()) {
        // A long run goes out as it stands rather than through the buffer.
        flush();
        sink_(text);
    } else {
        append(text);
    }
}

void TextEncoder::convert(std::string_view text, std::size_t first_line) {
    considerTable(text.size());
    if (table_) {
        convertByTable(text, first_line);
        return;
    }
    converted_ += text.size();
    const std::size_t end = drops_tag_characters_ ? firstTagCharacter(text) : text.size();
    const char* in = text.data();
    std::size_t in_left = end;
    while (in_left > 0) {
        char* out = buffer_.data() + used_;
        std::size_t out_left = buffer_.size() - used_;
        const std::size_t result = converter_->convert(&in, &in_left, &out, &out_left);
        used_ = out - buffer_.data();
        if (result != static_cast<std::size_t>(-1)) break;
        // A full buffer with nothing in it would never make room.
        if (errno == E2BIG && used_ > 0) {
            flush();
            continue;
        }
        fail(text, in - text.data(), first_line);
    }
    if (end < text.size()) fail(text, end, first_line);
}

void TextEncoder::convertByTable(std::string_view text, std::size_t first_line) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (buffer_.size() - used_ < EncodeTable::least_room) flush();
        const EncodeTable::Progress progress =
            table_->encode(text.substr(at), buffer_.data() + used_, buffer_.size() - used_);
        used_ += progress.written;
        at += progress.read;
        if (progress.failed) fail(text, at, first_line);
    }
}

// Once that much has come, or one text of that size: a file of one long line.
void TextEncoder::considerTable(std::size_t coming) {
    if (!table_asked_ && converted_ + coming >= table_worthwhile_bytes) useTableIfItFits();
}

void TextEncoder::useTableIfItFits() {
    table_asked_ = true;
    // The tables fit encodings without shift states, whose converter is in its
    // initial state between characters, as here; glibc's encoders of those
    // whose decoders hold a letter back hold nothing.
    Converter to_utf8(file_, encoding_, "UTF-8");
    if (DecodeTable::build(to_utf8)) table_.emplace(*converter_);
}

void TextEncoder::append(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == buffer_.size()) flush();
        const std::size_t part = std::min(bytes.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), part);
        used_ += part;
        bytes.remove_prefix(part);
    }
}

void TextEncoder::flush() {
    if (used_ == 0) return;
    sink_(std::string_view(buffer_.data(), used_));
    used_ = 0;
}

void TextEncoder::fail(std::string_view text, std::size_t offset, std::size_t first_line) const {
    const std::uint64_t line = first_line + 1 + std::count(text.begin(), text.begin() + offset, '\n');
    FileError::Details details{.encoding = encoding_, .line = line};
    const std::optional<char32_t> character = codePointAt(text, offset);
    const std::string where = "line " + std::to_string(line) + ": ";
    if (character) {
        details.character = character;
        const std::string_view utf8 = text.substr(offset, utf8Length(*character));
        details.cause = where + describe(*character, utf8) + " has no form in " + encoding_;
    } else {
        details.cause = where + "the new text is not valid UTF-8";
    }
    throw FileError(file_, FileError::Kind::unencodable_character, std::move(details));
}
