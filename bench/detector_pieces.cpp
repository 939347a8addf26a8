// Names a file's encoding both ways, the detector given the whole file in one
// call and in the pieces that the program gives it, and says which name
// decodes the file into the text it was made from.
//
//   detector-pieces FILE TEXT    TEXT: FILE's text in UTF-8
//
// Prints one tab-separated row: size, the name and seconds of one call, the
// same of the pieces, and for each name whether it decodes FILE into TEXT
// ("yes", "other text", or the reading's error).
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "engine/charset_detector.h"
#include "engine/file_turn.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot open");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Named {
    std::optional<std::string> name;
    double seconds;
};

Named detect(std::string_view bytes, std::size_t piece) {
    const Clock::time_point start = Clock::now();
    CharsetDetector detector;
    for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
        if (!detector.feed(bytes.substr(offset, piece))) throw std::runtime_error("the detector ran out of memory");
    }
    Named named{detector.finish(), 0};
    named.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return named;
}

std::string decodes(const std::filesystem::path& file, const std::optional<std::string>& name,
                    const std::string& text) {
    try {
        return getContent(file, name).joined() == text ? "yes" : "other text";
    } catch (const std::exception& error) {
        std::string what = error.what();
        for (char& c : what) {
            if (c == '\t' || c == '\n') c = ' ';
        }
        return what;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: detector-pieces FILE TEXT\n");
        return 2;
    }
    try {
        const std::filesystem::path file = argv[1];
        const std::string bytes = readAll(file);
        const std::string text = readAll(argv[2]);
        const Named whole = detect(bytes, bytes.empty() ? 1 : bytes.size());
        const Named pieces = detect(bytes, CharsetDetector::piece_size);
        // What the program itself names it, the check for UTF-8 included.
        const std::optional<std::string> program = getCoding(file);
        if (program != pieces.name) {
            std::fprintf(stderr, "%s: the program names it %s, its pieces %s\n", file.c_str(),
                         program.value_or("(none)").c_str(), pieces.name.value_or("(none)").c_str());
        }
        std::printf("%zu\t%s\t%.3f\t%s\t%.3f\t%s\t%s\n", bytes.size(), whole.name.value_or("(none)").c_str(),
                    whole.seconds, pieces.name.value_or("(none)").c_str(), pieces.seconds,
                    decodes(file, whole.name, text).c_str(), decodes(file, pieces.name, text).c_str());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "detector-pieces: %s\n", error.what());
        return 1;
    }
}
