#include "engine/stateful_text.h"

#include <optional>

namespace {

constexpr char esc = '\x1B';
constexpr char shift_out = '\x0E';
constexpr char shift_in = '\x0F';

// ISO-2022-KR text starts with G1 designated by its header.
constexpr std::string_view kr_header = "\x1B$)C";

bool isGraphic(unsigned char byte) { return byte >= 0x21 && byte <= 0x7E; }

StatefulUnit text(std::size_t length) { return {StatefulUnit::Kind::text, length}; }
StatefulUnit shift(std::size_t length) { return {StatefulUnit::Kind::shift, length}; }
constexpr StatefulUnit unfinished{StatefulUnit::Kind::unfinished};
constexpr StatefulUnit invalid{StatefulUnit::Kind::invalid};

// The G register (0 to 3) that a designation's intermediate bytes name, or
// none when they designate nothing.
std::optional<std::size_t> designatedRegister(std::string_view intermediates) {
    if (intermediates.empty()) return std::nullopt;
    if (intermediates.front() == '$') {
        if (intermediates.size() == 1) return 0;  // ESC $ @, ESC $ A, ESC $ B
        intermediates.remove_prefix(1);
    }
    if (intermediates.size() != 1) return std::nullopt;
    switch (intermediates.front()) {
    case '(': return 0;
    case ')': case '-': return 1;
    case '*': case '.': return 2;
    case '+': case '/': return 3;
    default: return std::nullopt;
    }
}

}  // namespace

StatefulScanner::StatefulScanner(StatefulEncoding encoding) : encoding_(encoding) { reset(); }

void StatefulScanner::reset() {
    designations_ = {};
    if (encoding_ == StatefulEncoding::iso2022_kr) designations_[1] = kr_header;
    shifted_out_ = false;
    last_set_.clear();
}

std::size_t StatefulScanner::width(const std::string& set) const {
    if (set.empty()) return encoding_ == StatefulEncoding::iso2022_jp ? 1 : 2;  // JIS X 0201 katakana by SO
    return set[1] == '$' ? 2 : 1;
}

StatefulUnit StatefulScanner::next(std::string_view bytes) {
    if (encoding_ == StatefulEncoding::hz) return hzUnit(bytes);
    const auto byte = static_cast<unsigned char>(bytes[0]);
    if (byte == esc) return escape(bytes);
    if (byte == shift_out || byte == shift_in) {
        shifted_out_ = byte == shift_out;
        return shift(1);
    }
    last_set_.clear();
    if (!isGraphic(byte)) return text(1);  // controls and space mean the same in every set
    if (!shifted_out_ && designations_[0].empty()) return text(1);
    const std::string& set = shifted_out_ ? designations_[1] : designations_[0];
    last_set_ = shifted_out_ ? set + shift_out : set;
    const std::size_t length = width(set);
    if (bytes.size() < length) return unfinished;
    if (length == 2 && !isGraphic(static_cast<unsigned char>(bytes[1]))) return invalid;
    return text(length);
}

StatefulUnit StatefulScanner::escape(std::string_view bytes) {
    // ESC, intermediate bytes, a final byte.
    std::size_t at = 1;
    while (at < bytes.size() && at <= 3 && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
    if (at == bytes.size()) return at <= 3 ? unfinished : invalid;
    const char final_byte = bytes[at];
    if (final_byte < 0x30 || final_byte > 0x7E) return invalid;
    const std::string_view intermediates = bytes.substr(1, at - 1);
    const std::size_t length = at + 1;
    if (intermediates.empty() && (final_byte == 'N' || final_byte == 'O')) {
        // A single shift: one character of G2 or G3.
        const std::string& set = designations_[final_byte == 'N' ? 2 : 3];
        if (set.empty()) return invalid;
        const std::size_t character = width(set);
        if (bytes.size() < length + character) return unfinished;
        for (std::size_t i = 0; i < character; ++i) {
            if (!isGraphic(static_cast<unsigned char>(bytes[length + i]))) return invalid;
        }
        last_set_ = set + final_byte;
        return text(length + character);
    }
    const std::optional<std::size_t> g = designatedRegister(intermediates);
    if (!g) return invalid;
    // Back to ASCII is G0 as it was at the start.
    const std::string_view sequence = bytes.substr(0, length);
    designations_[*g] = *g == 0 && sequence == "\x1B(B" ? std::string() : std::string(sequence);
    return shift(length);
}

StatefulUnit StatefulScanner::hzUnit(std::string_view bytes) {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    const bool gb = shifted_out_;
    last_set_.clear();
    if (byte == '~') {
        if (bytes.size() < 2) return unfinished;
        switch (bytes[1]) {
        case '{': shifted_out_ = true; return shift(2);
        case '}': shifted_out_ = false; return shift(2);
        case '\n': return shift(2);  // a line continued: no character
        case '~': return gb ? invalid : text(2);
        default: return invalid;
        }
    }
    if (!gb || !isGraphic(byte)) return text(1);
    last_set_ = "~{";
    if (bytes.size() < 2) return unfinished;
    if (!isGraphic(static_cast<unsigned char>(bytes[1]))) return invalid;
    return text(2);
}

std::string StatefulScanner::prefix() const {
    if (encoding_ == StatefulEncoding::hz) return shifted_out_ ? "~{" : "";
    StatefulScanner initial(encoding_);
    std::string bytes;
    for (std::size_t g = 0; g < designations_.size(); ++g) {
        // A decoder may want G1 designated before SO even where its initial
        // state has it so (ISO-2022-KR's header).
        const bool wanted = designations_[g] != initial.designations_[g] || (g == 1 && shifted_out_);
        if (wanted && !designations_[g].empty()) bytes += designations_[g];
    }
    if (shifted_out_) bytes += shift_out;
    return bytes;
}

namespace {

// The characters of `bytes`, each with its set, in a form that compares as a
// whole; none when the text cannot be read to its end.
std::optional<std::string> charactersOf(StatefulEncoding encoding, std::string_view bytes) {
    StatefulScanner scanner(encoding);
    std::string characters;
    while (!bytes.empty()) {
        const StatefulUnit unit = scanner.next(bytes);
        if (unit.kind == StatefulUnit::Kind::unfinished || unit.kind == StatefulUnit::Kind::invalid) {
            return std::nullopt;
        }
        if (unit.kind == StatefulUnit::Kind::text) {
            const std::string set = scanner.setOfLastText();
            characters += static_cast<char>(set.size());
            characters += set;
            characters += static_cast<char>(unit.length);
            characters.append(bytes.substr(0, unit.length));
        }
        bytes.remove_prefix(unit.length);
    }
    return characters;
}

}  // namespace

bool sameStatefulText(StatefulEncoding encoding, std::string_view a, std::string_view b) {
    if (a == b) return true;
    const std::optional<std::string> characters_a = charactersOf(encoding, a);
    const std::optional<std::string> characters_b = charactersOf(encoding, b);
    return characters_a && characters_b && *characters_a == *characters_b;
}
