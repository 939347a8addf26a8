#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/converter.h"
#include "engine/encode_table.h"

// Turns the UTF-8 text of a line list into the bytes of `encoding`, strictly,
// with each LF written as `line_end`. The bytes go to `sink` in chunks, so the
// encoded file never sits in memory whole.
class TextEncoder {
public:
    using Sink = std::function<void(std::string_view)>;

    // Throws FileError (unknown_encoding) naming `file` when iconv lacks `encoding`.
    TextEncoder(const std::filesystem::path& file, const std::string& encoding,
                std::string_view line_end, Sink sink);

    // `text` is whole lines; its first is line `first_line`, counted from 0.
    // Throws FileError (unencodable_character) with the line and the character.
    void add(std::string_view text, std::size_t first_line);
    // Ends any shift state and hands over what is still buffered.
    void finish();

private:
    void emit(std::string_view text, std::size_t first_line);
    void convert(std::string_view text, std::size_t first_line);
    void convertByTable(std::string_view text, std::size_t first_line);
    void considerTable(std::size_t coming);
    void useTableIfItFits();
    void append(std::string_view bytes);
    void flush();
    [[noreturn]] void fail(std::string_view text, std::size_t offset, std::size_t first_line) const;

    std::filesystem::path file_;
    std::string encoding_;
    std::string_view line_end_;
    Sink sink_;
    std::optional<Converter> converter_;  // none for UTF-8: the text already is
    bool drops_tag_characters_ = false;
    // Once a large text has begun, for an encoding without shift states.
    std::optional<EncodeTable> table_;
    std::uint64_t converted_ = 0;  // bytes that iconv has taken so far
    bool table_asked_ = false;
    std::string buffer_;
    std::size_t used_ = 0;
    std::string gathered_;  // lines with their ends written out, for emit
};
