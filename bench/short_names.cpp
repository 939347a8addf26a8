// How often short files of real text get a name that reads them right, with
// no hint and with each platform hint: samples of each size, each a run of
// whole characters from a line's start at a random place in the text.
//
//   short-names TEXT ENCODING COUNT SIZE...   TEXT: UTF-8, all of it in ENCODING
//
// Prints one tab-separated row per size: the size, then the number of the
// COUNT samples read right with no hint, then with each hint in hint_names.
// With SHORT_MISSES=HINT (one of hint_names), each sample read wrong under
// that hint goes to stderr: its size, the name it got, its bytes and its text.
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/converter.h"
#include "engine/encoding_detection.h"
#include "engine/encoding_name.h"
#include "engine/utf8_validation.h"

namespace {

const std::optional<std::string> hint_names[] = {std::nullopt, "BIG5", "GB18030", "SHIFT_JIS", "EUC-KR"};

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot open");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// All of `bytes` converted, or none where the converter stops.
std::optional<std::string> convertAll(Converter& converter, std::string_view bytes) {
    converter.reset();
    std::string result;
    char out[4096];
    const char* in = bytes.data();
    std::size_t in_left = bytes.size();
    for (bool flushed = false; !flushed;) {
        char* to = out;
        std::size_t to_left = sizeof out;
        const bool flush = in_left == 0;
        const std::size_t done = flush ? converter.convert(nullptr, nullptr, &to, &to_left)
                                       : converter.convert(&in, &in_left, &to, &to_left);
        result.append(out, to);
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
        flushed = flush && done != static_cast<std::size_t>(-1);
    }
    return result;
}

// The text in the encoding, with where each character begins in both forms.
struct EncodedText {
    std::string bytes;
    std::vector<std::size_t> byte_start;  // one per character, and the end
    std::vector<std::size_t> utf8_start;
    std::vector<std::size_t> line_start;  // indexes of characters that begin a line
};

EncodedText encode(const std::string& text, const std::string& encoding) {
    Converter to_encoding("text", "UTF-8", encoding);
    EncodedText encoded;
    encoded.line_start.push_back(0);
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> code_point = codePointAt(text, at);
        if (!code_point) throw std::runtime_error("the text is not UTF-8");
        const std::size_t length = utf8Length(*code_point);
        const std::optional<std::string> bytes = convertAll(to_encoding, std::string_view(text).substr(at, length));
        if (!bytes) throw std::runtime_error("a character of the text is not in " + encoding);
        encoded.byte_start.push_back(encoded.bytes.size());
        encoded.utf8_start.push_back(at);
        encoded.bytes += *bytes;
        at += length;
        if (*code_point == U'\n' && at < text.size()) encoded.line_start.push_back(encoded.utf8_start.size());
    }
    encoded.byte_start.push_back(encoded.bytes.size());
    encoded.utf8_start.push_back(text.size());
    return encoded;
}

bool isAscii(std::string_view bytes) {
    return std::ranges::all_of(bytes, [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

void showMiss(std::size_t size, const std::optional<std::string>& name, std::string_view bytes,
              std::string_view text) {
    std::fprintf(stderr, "%zu\t%s\t", size, name.value_or("(none)").c_str());
    for (const char byte : bytes) std::fprintf(stderr, "%02x ", static_cast<unsigned char>(byte));
    std::fprintf(stderr, "\t%.*s\n", static_cast<int>(text.size()), text.data());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: short-names TEXT ENCODING COUNT SIZE...\n");
        return 2;
    }
    try {
        std::setlocale(LC_CTYPE, "");
        const std::string text = readAll(argv[1]);
        const std::string encoding = argv[2];
        const int count = std::stoi(argv[3]);
        const EncodedText encoded = encode(text, encoding);
        const char* const misses = std::getenv("SHORT_MISSES");
        const std::optional<std::string> shown_misses =
            misses ? std::optional<std::string>(misses) : std::nullopt;
        std::mt19937 random(20261218);
        std::uniform_int_distribution<std::size_t> pick(0, encoded.line_start.size() - 1);
        for (int arg = 4; arg < argc; ++arg) {
            const std::size_t size = std::stoul(argv[arg]);
            std::vector<int> right(std::size(hint_names), 0);
            for (int sample = 0; sample < count; ++sample) {
                const std::size_t first = encoded.line_start[pick(random)];
                std::size_t last = first;  // one past the sample's last character
                while (last + 1 < encoded.byte_start.size() &&
                       encoded.byte_start[last + 1] - encoded.byte_start[first] <= size) {
                    ++last;
                }
                const std::string_view bytes = std::string_view(encoded.bytes).substr(
                    encoded.byte_start[first], encoded.byte_start[last] - encoded.byte_start[first]);
                // Bytes of ASCII alone are the text the catalogue held, whatever
                // iconv's Shift_JIS reads 5C and 7E as (a yen sign, an overline).
                const std::string_view expected =
                    isAscii(bytes) ? bytes
                                   : std::string_view(text).substr(encoded.utf8_start[first],
                                                                   encoded.utf8_start[last] - encoded.utf8_start[first]);
                for (std::size_t hint = 0; hint < std::size(hint_names); ++hint) {
                    const std::optional<std::string> name = detectEncoding("sample", bytes, hint_names[hint]);
                    try {
                        Converter to_utf8("sample", converterEncoding(name, bytes), "UTF-8");
                        const bool read_right = convertAll(to_utf8, bytes) == expected;
                        right[hint] += read_right;
                        if (!read_right && shown_misses && hint_names[hint] == shown_misses) {
                            showMiss(size, name, bytes, expected);
                        }
                    } catch (const std::exception&) {
                        // a name the converter does not know reads nothing right
                    }
                }
            }
            std::printf("%zu", size);
            for (const int n : right) std::printf("\t%d", n);
            std::printf("\n");
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "short-names: %s\n", error.what());
        return 1;
    }
}
