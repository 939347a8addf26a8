#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>
#include <random>

#include "engine/converter.h"
#include "engine/file_error.h"
#include "engine/line_list.h"
#include "engine/utf8_validation.h"

// The UTF-8 bytes of one code point.
inline std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
        s += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    } else {
        s += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
              static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return s;
}

// A fresh folder under `parent`, by default the system's temporary folder,
// removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
        std::mt19937_64 generator(std::random_device{}());
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = parent / ("replace-test-" + std::to_string(generator() % 1000000000));
            if (std::filesystem::create_directory(path_)) return;
        }
        throw std::runtime_error("cannot create a temporary folder");
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// To its end, in large pieces: a byte at a time takes long for the files of many MiB.
inline std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::string bytes;
    std::error_code unknown_size;
    if (const auto size = std::filesystem::file_size(file, unknown_size); !unknown_size) bytes.reserve(size);
    std::vector<char> piece(1 << 16);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        bytes.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

inline void appendBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot append to " + file.string());
}

// The names in a folder, sorted, to show that nothing was left behind.
inline std::string listFolder(const std::filesystem::path& folder) {
    std::string names;
    std::vector<std::string> sorted;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        sorted.push_back(entry.path().filename().string());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& name : sorted) names += name + "\n";
    return names;
}

// "former content\n" in dir/target.txt, with a second hard link dir/other.txt
// when `linked`: the two ways a file is rewritten.
inline std::filesystem::path formerFile(const TempDir& dir, bool linked) {
    const std::filesystem::path file = dir / "target.txt";
    writeBytes(file, "former content\n");
    if (linked) std::filesystem::create_hard_link(file, dir / "other.txt");
    return file;
}

// Whether this system reads `encoding`, a converter's or the detector's name,
// at all: Wine lacks some code pages that Windows has.
inline bool encodingAvailable(const std::string& encoding) {
    if (namesUtf8(encoding) || encoding == "ASCII" || encoding.starts_with("UTF-16") || encoding.starts_with("UTF-32")) {
        return true;
    }
    try {
        Converter converter("probe", encoding, "UTF-8");
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// `bytes` of text in units of `unit` bytes (1, 2 or 4, in the byte order the
// BOM says) with each LF written as `line_end` is.
inline std::string withLineEnds(const std::string& bytes, std::size_t unit, bool big_endian, std::string_view line_end) {
    const auto unitOf = [&](char c) {
        std::string form(unit, '\0');
        form[big_endian ? unit - 1 : 0] = c;
        return form;
    };
    std::string lf = unitOf('\n');
    std::string replaced;
    for (char c : line_end) replaced += unitOf(c);
    std::string result;
    for (std::size_t at = 0; at < bytes.size(); at += unit) {
        const std::string piece = bytes.substr(at, unit);
        result += piece == lf ? replaced : piece;
    }
    return result;
}

// A line list as the read gives it, with some lines changed as the replacement would.
inline LineList linesOf(std::string text, const std::vector<std::pair<std::size_t, std::string>>& changed = {}) {
    LineList lines(std::move(text));
    for (const auto& [index, line] : changed) lines.replace(index, line);
    return lines;
}
