#include "engine/composing_decode_table.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <map>

#include "engine/ascii_word.h"
#include "engine/converter.h"

namespace {

// One byte in a state: what iconv lets out for it, and what it then holds.
struct Answer {
    bool valid;
    std::string out;
    std::string held;
};

// Converts `path`, which leads from the initial state to the state asked
// about, then `byte`, then ends the input. None when iconv does anything a
// table cannot repeat.
std::optional<Answer> ask(Converter& to_utf8, const std::string& path, char byte) {
    to_utf8.reset();
    char out[64];
    int error_number = 0;
    const auto convert = [&](const char* bytes, std::size_t size, std::string& into) {
        const char* in = bytes;
        std::size_t in_left = size;
        char* to = out;
        std::size_t to_left = sizeof out;
        const std::size_t result = to_utf8.convert(bytes ? &in : nullptr, bytes ? &in_left : nullptr, &to, &to_left);
        error_number = errno;
        into.assign(out, to);
        return result != static_cast<std::size_t>(-1) && in_left == 0;
    };
    std::string ignored;
    if (!convert(path.data(), path.size(), ignored)) return std::nullopt;
    Answer answer{true, {}, {}};
    if (!convert(&byte, 1, answer.out)) {
        if (error_number == EILSEQ && answer.out.empty()) return Answer{false, {}, {}};
        return std::nullopt;
    }
    if (!convert(nullptr, 0, answer.held)) return std::nullopt;
    return answer;
}

}  // namespace

std::optional<ComposingDecodeTable> ComposingDecodeTable::build(Converter& to_utf8) {
    const InitialStateOnExit initial_state(to_utf8);
    ComposingDecodeTable table;
    std::vector<std::string> paths{""};  // bytes that lead to each state
    std::map<std::string, State> state_holding{{"", nothing_held}};
    table.held_.emplace_back();
    for (std::size_t state = 0; state < table.held_.size(); ++state) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::optional<Answer> answer = ask(to_utf8, paths[state], static_cast<char>(byte));
            if (!answer) return std::nullopt;
            Step step{};
            step.length = invalid;
            if (answer->valid) {
                // A byte that leaves neither a character nor a letter held
                // changes a state that this table cannot see (a shift).
                if (answer->out.empty() && answer->held.empty()) return std::nullopt;
                // Three bytes of UTF-8 for each byte and one character held
                // bound what decode() writes.
                const std::size_t held_before = table.held_[state].size();
                if (answer->held.size() > 3 || answer->out.size() + answer->held.size() > held_before + 3) {
                    return std::nullopt;
                }
                auto found = state_holding.find(answer->held);
                if (found == state_holding.end()) {
                    if (paths.size() > std::numeric_limits<State>::max()) return std::nullopt;
                    found = state_holding.emplace(answer->held, static_cast<State>(paths.size())).first;
                    paths.push_back(paths[state] + static_cast<char>(byte));
                    table.held_.push_back(answer->held);
                }
                std::memcpy(step.utf8, answer->out.data(), answer->out.size());
                step.length = static_cast<std::uint8_t>(answer->out.size());
                step.next = found->second;
            }
            table.steps_.push_back(step);
        }
    }
    // Nothing is ever held: a stateless encoding, which DecodeTable serves.
    if (table.held_.size() == 1) return std::nullopt;
    table.ascii_as_is_ = true;
    for (unsigned byte = 0; byte < 0x80; ++byte) {
        const Step& step = table.steps_[byte];
        table.ascii_as_is_ &= step.length == 1 && step.utf8[0] == static_cast<char>(byte) && step.next == nothing_held;
    }
    return table;
}

ComposingDecodeTable::Progress ComposingDecodeTable::decode(std::string_view bytes, char* out,
                                                            State& state) const noexcept {
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t at = 0;
    State now = state;
    while (at < size) {
        if (now == nothing_held && ascii_as_is_ && size - at >= 8) {
            std::memcpy(out, in + at, 8);
            const std::size_t ascii = asciiBytesOfWord(in + at);
            at += ascii;
            out += ascii;
            if (ascii == 8) continue;
        }
        const Step& step = steps_[std::size_t{now} * 256 + in[at]];
        if (step.length == invalid) break;
        // All six bytes, for speed: the room asked for allows it.
        std::memcpy(out, step.utf8, sizeof step.utf8);
        out += step.length;
        now = step.next;
        ++at;
    }
    state = now;
    return {at, out};
}

char* ComposingDecodeTable::finish(State state, char* out) const noexcept {
    const std::string& held = held_[state];
    std::memcpy(out, held.data(), held.size());
    return out + held.size();
}
