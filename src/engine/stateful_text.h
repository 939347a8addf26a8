#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Encodings whose text switches character sets by escape sequences or shifts,
// so that what a byte means depends on what came before it.
enum class StatefulEncoding { iso2022_jp, iso2022_kr, iso2022_cn, hz };

// One piece of stateful text: a character, or a sequence that changes the
// state and stands for no character itself.
struct StatefulUnit {
    enum class Kind {
        text,
        shift,
        unfinished,  // the bytes end inside a character or a sequence
        invalid,     // they begin neither
    };
    Kind kind;
    std::size_t length = 0;  // 0 unless text or shift
};

// Reads stateful text unit by unit and keeps the state in effect, so that the
// text can be cut between any two units and each part decoded on its own.
class StatefulScanner {
public:
    explicit StatefulScanner(StatefulEncoding encoding);

    // The unit at the start of `bytes` (not empty), read in the state so far;
    // a shift moves the state on.
    StatefulUnit next(std::string_view bytes);
    // The bytes that put a decoder in its initial state into the state so far:
    // none in the initial state itself.
    std::string prefix() const;
    void reset();
    StatefulEncoding encoding() const { return encoding_; }

    // Which character set a text unit just read belongs to, as the sequences
    // that invoked it; empty for the characters every set shares (controls,
    // space) and for the initial one.
    std::string setOfLastText() const { return last_set_; }

private:
    StatefulUnit escape(std::string_view bytes);
    StatefulUnit hzUnit(std::string_view bytes);
    std::size_t width(const std::string& set) const;

    StatefulEncoding encoding_;
    // ISO 2022: the sequence that designated each of G0 to G3 (none for G0
    // means ASCII), and whether G1 is shifted in. HZ: whether in GB mode.
    std::array<std::string, 4> designations_;
    bool shifted_out_ = false;
    std::string last_set_;
};

// Whether `a` and `b` hold the same characters of the same sets, whatever
// sequences that carry no character (a repeated designation, a header, a
// return to ASCII at the end) lie around them. Text that either cannot be
// read whole compares byte for byte.
bool sameStatefulText(StatefulEncoding encoding, std::string_view a, std::string_view b);
