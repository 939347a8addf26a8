#include "engine/encoding_detection.h"

#include <algorithm>
#include <cstdint>

#include "engine/charset_detector.h"
#include "engine/encoding_hint.h"
#include "engine/file_error.h"
#include "engine/utf8_validation.h"

namespace {

// Detection is one pass, the check for UTF-8 and then the detector, each
// reporting its own offsets: what is shown never falls back to where the
// detector starts. Each report goes on to `shown`'s advance, the stop point
// of the turn.
class RisingProgress : public Progress {
public:
    explicit RisingProgress(Progress& shown) : shown_(shown) {}

private:
    void report(Stage stage, std::uint64_t done, std::uint64_t total) override {
        highest_ = std::max(highest_, done);
        shown_.advance(stage, highest_, total);
    }

    Progress& shown_;
    std::uint64_t highest_ = 0;
};

}  // namespace

std::optional<std::string> detectEncoding(const std::filesystem::path& file, std::string_view bytes,
                                          const std::optional<std::string>& hint, Progress& progress) {
    // The detector often takes a short UTF-8 text with a few accented letters
    // for a single-byte page, in which they would be garbled, found by no
    // search, and a replacement written in single bytes. Text in any other
    // encoding is hardly ever well-formed UTF-8.
    RisingProgress detecting(progress);
    if (isUtf8BeyondAscii(bytes, detecting, Progress::Stage::detecting)) {
        detecting.advance(Progress::Stage::detecting, bytes.size(), bytes.size());
        return "UTF-8";
    }
    CharsetDetector detector;
    for (std::size_t offset = 0; offset < bytes.size(); offset += CharsetDetector::piece_size) {
        detecting.advance(Progress::Stage::detecting, offset, bytes.size());
        if (!detector.feed(bytes.substr(offset, CharsetDetector::piece_size))) {
            throw FileError(file, FileError::Kind::cannot_read, {.cause = "the encoding detector ran out of memory"});
        }
    }
    std::optional<std::string> coding = hintedEncoding(file, bytes, detector.finish(), hint);
    detecting.advance(Progress::Stage::detecting, bytes.size(), bytes.size());
    return coding;
}
