#include "engine/written_content.h"

#include <string_view>

WrittenContent::WrittenContent(const SafeReplacement::Producer& produce) : produce_(produce) {
    produce_([&](std::string_view bytes) { size_ += bytes.size(); });
}

void WrittenContent::produce(const SafeReplacement::Sink& sink) {
    digest_ = ContentDigest();
    produce_([&](std::string_view bytes) {
        digest_.add(bytes);
        sink(bytes);
    });
}
