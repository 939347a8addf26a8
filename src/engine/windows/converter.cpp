#include "engine/converter.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/file_error.h"
#include "engine/stateful_text.h"
#include "engine/utf8_validation.h"
#include "engine/windows/code_pages.h"

namespace {

// What a conversion goes by: a code page that the system converts, or a
// Unicode form that the engine reads and writes itself.
struct Conversion {
    enum class Form {
        single_byte,  // one byte a character
        double_byte,  // one byte, or a lead byte and one more
        gb18030,      // one, two or four bytes
        stateful,     // escape sequences switch the character sets
        utf16le,
        utf16be,
        utf32le,
        utf32be,
    };

    Form form = Form::single_byte;
    unsigned code_page = 0;
    bool to_utf8 = true;  // else from UTF-8
    PageBytes page_bytes;  // of a double-byte page
    // Of a stateful page read into UTF-8 that the engine can follow: the state
    // where the last call stopped, as the system starts each call afresh.
    std::optional<StatefulScanner> stateful;
};

using Form = Conversion::Form;

constexpr std::size_t failed = static_cast<std::size_t>(-1);

std::size_t fail(int error_number) {
    errno = error_number;
    return failed;
}

std::optional<Form> unicodeForm(std::string_view name) {
    if (name == "UTF-16LE") return Form::utf16le;
    if (name == "UTF-16BE") return Form::utf16be;
    if (name == "UTF-32LE") return Form::utf32le;
    if (name == "UTF-32BE") return Form::utf32be;
    return std::nullopt;
}

bool isUnicodeForm(Form form) { return form >= Form::utf16le; }

// Input handed to the system at a time: large enough that each call costs
// little, small enough that finding a refused character by halving does too.
constexpr std::size_t run_bytes = 64 * 1024;

// Output room kept aside for what a run writes besides its characters: a
// stateful page's return to ASCII at its end.
constexpr std::size_t run_slack = 16;

// What follows some whole characters: more input, an unfinished character at
// the end, or bytes that begin no character at all.
enum class Stop { more, unfinished, invalid };

// The character at the start of some input: its length, or 0 and why none.
struct Character {
    std::size_t length = 0;
    Stop stop = Stop::more;
};

// Whole characters at the start of some input.
struct Run {
    std::size_t length = 0;
    std::size_t characters = 0;
    Stop stop = Stop::more;  // what comes after them
};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// UTF-16 from the system as UTF-8; none for a lone surrogate.
std::optional<std::string> utf8Of(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Whole, well-formed UTF-8 characters (as a run holds them) as UTF-16. Not
// through the system: Wine's UTF-8 decoder takes longer than the page's own
// conversion.
std::wstring utf16Of(std::string_view utf8) {
    std::wstring wide(utf8.size(), L'\0');  // never more units than bytes
    const auto* const in = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const unsigned lead = in[at];
        char32_t c;
        if (lead < 0x80) {
            c = lead;
            at += 1;
        } else if (lead < 0xE0) {
            c = (lead & 0x1F) << 6 | (in[at + 1] & 0x3F);
            at += 2;
        } else if (lead < 0xF0) {
            c = (lead & 0x0F) << 12 | (in[at + 1] & 0x3F) << 6 | (in[at + 2] & 0x3F);
            at += 3;
        } else {
            c = (lead & 0x07) << 18 | (in[at + 1] & 0x3F) << 12 | (in[at + 2] & 0x3F) << 6 | (in[at + 3] & 0x3F);
            at += 4;
        }
        if (c < 0x10000) {
            wide[units++] = static_cast<wchar_t>(c);
        } else {
            wide[units++] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            wide[units++] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    wide.resize(units);
    return wide;
}

// Whether `bytes` hold only whole characters of a double-byte page's structure.
bool withinPage(const PageBytes& page, std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const PageBytes::Role role = page.role[static_cast<unsigned char>(bytes[at])];
        if (role == PageBytes::Role::refused) return false;
        if (role == PageBytes::Role::lead) {
            if (at + 1 == bytes.size() || !page.trail[static_cast<unsigned char>(bytes[at + 1])]) return false;
            ++at;
        }
    }
    return true;
}

// The character at the start of `bytes` in a page without shift states.
Character codePageCharacter(const Conversion& handle, std::string_view bytes) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    std::size_t length = 1;
    if (handle.form == Form::gb18030 && byte(0) >= 0x81 && byte(0) <= 0xFE) {
        length = bytes.size() < 2 ? 2 : byte(1) >= 0x30 && byte(1) <= 0x39 ? 4 : 2;
    } else if (handle.form == Form::double_byte) {
        const PageBytes::Role role = handle.page_bytes.role[byte(0)];
        if (role == PageBytes::Role::refused ||
            (role == PageBytes::Role::lead && bytes.size() > 1 && !handle.page_bytes.trail[byte(1)])) {
            return {0, Stop::invalid};
        }
        if (role == PageBytes::Role::lead) length = 2;
    }
    if (bytes.size() < length) return {0, Stop::unfinished};
    return {length};
}

// Whether `rest` is the start of a UTF-8 sequence that the input cut short.
bool isUnfinishedUtf8(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest[0]);
    const std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || rest.size() >= wanted) return false;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) return false;
    }
    return true;
}

// The UTF-8 character at the start of `text`.
Character utf8Character(std::string_view text) {
    if (static_cast<unsigned char>(text[0]) < 0x80) return {1};
    const std::optional<char32_t> c = codePointAt(text, 0);
    if (!c) return {0, isUnfinishedUtf8(text) ? Stop::unfinished : Stop::invalid};
    return {utf8Length(*c)};
}

std::size_t unitSize(Form form) { return form == Form::utf16le || form == Form::utf16be ? 2 : 4; }
bool bigEndian(Form form) { return form == Form::utf16be || form == Form::utf32be; }

std::uint32_t unitAt(Form form, std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    const std::size_t size = unitSize(form);
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + (bigEndian(form) ? i : size - 1 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

void appendUnit(Form form, std::string& out, std::uint32_t value) {
    const std::size_t size = unitSize(form);
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = 8 * (bigEndian(form) ? size - 1 - i : i);
        out += static_cast<char>(value >> shift & 0xFF);
    }
}

// The character at the start of UTF-16 or UTF-32 bytes.
Character unicodeCharacter(Form form, std::string_view bytes) {
    const std::size_t size = unitSize(form);
    if (bytes.size() < size) return {0, Stop::unfinished};
    const std::uint32_t value = unitAt(form, bytes, 0);
    if (size == 2 && value >= 0xD800 && value <= 0xDBFF) {
        if (bytes.size() < 4) return {0, Stop::unfinished};
        const std::uint32_t low = unitAt(form, bytes, 2);
        if (low < 0xDC00 || low > 0xDFFF) return {0, Stop::invalid};
        return {4};
    }
    if (!isScalar(value)) return {0, Stop::invalid};
    return {size};
}

// The whole lines at the start of the bytes of a stateful page that the engine
// does not follow, which every line leaves in ASCII: at least one, and more
// while they end within `limit`.
Run wholeLines(std::string_view bytes, std::size_t limit) {
    Run run;
    while (run.length < bytes.size()) {
        const std::size_t lf = bytes.find('\n', run.length);
        if (lf == std::string_view::npos) {
            run.stop = Stop::unfinished;
            break;
        }
        if (run.characters > 0 && lf + 1 > limit) break;
        run.length = lf + 1;
        ++run.characters;
    }
    return run;
}

// The whole characters and shifts at the start of a stateful page's bytes,
// read on from the state of `scanner`: at least one, and more while they end
// within `limit`.
Run wholeUnits(StatefulScanner scanner, std::string_view bytes, std::size_t limit) {
    Run run;
    while (run.length < bytes.size()) {
        const StatefulUnit unit = scanner.next(bytes.substr(run.length));
        if (unit.kind == StatefulUnit::Kind::unfinished || unit.kind == StatefulUnit::Kind::invalid) {
            run.stop = unit.kind == StatefulUnit::Kind::unfinished ? Stop::unfinished : Stop::invalid;
            break;
        }
        if (run.characters > 0 && run.length + unit.length > limit) break;
        run.length += unit.length;
        ++run.characters;
    }
    return run;
}

// Moves `scanner` on over `bytes`, whole units that it has read before.
void readOver(StatefulScanner& scanner, std::string_view bytes) {
    while (!bytes.empty()) bytes.remove_prefix(scanner.next(bytes).length);
}

// The whole characters at the start of `input`: at least one, and more while
// they end within `limit`.
Run wholeCharacters(const Conversion& handle, std::string_view input, std::size_t limit) {
    if (handle.to_utf8 && handle.form == Form::stateful) {
        return handle.stateful ? wholeUnits(*handle.stateful, input, limit) : wholeLines(input, limit);
    }
    Run run;
    while (run.length < input.size()) {
        const std::string_view rest = input.substr(run.length);
        const Character c = !handle.to_utf8              ? utf8Character(rest)
                            : isUnicodeForm(handle.form) ? unicodeCharacter(handle.form, rest)
                                                         : codePageCharacter(handle, rest);
        if (c.length == 0) {
            run.stop = c.stop;
            break;
        }
        if (run.characters > 0 && run.length + c.length > limit) break;
        run.length += c.length;
        ++run.characters;
    }
    if (!handle.to_utf8 && handle.form == Form::stateful && run.length < input.size()) {
        // Each run ends in ASCII: cut after a line end, so that lines keep
        // their own shifts where they can.
        const std::size_t lf = input.substr(0, run.length).rfind('\n');
        if (lf != std::string_view::npos && lf + 1 < run.length) {
            run.length = lf + 1;
            run.characters = static_cast<std::size_t>(std::count_if(
                input.begin(), input.begin() + lf + 1, [](char byte) { return (byte & 0xC0) != 0x80; }));
            run.stop = Stop::more;
        }
    }
    return run;
}

// The most bytes of output that one byte of input makes.
std::size_t outputPerInputByte(const Conversion& handle) {
    if (handle.to_utf8) return 3;
    switch (handle.form) {
    case Form::single_byte:
    case Form::double_byte:
        return 1;
    case Form::gb18030:
    case Form::utf16le:
    case Form::utf16be:
        return 2;
    default:
        return 4;  // UTF-32, and a stateful page's shifts around each character
    }
}

std::string unicodeToUtf8(Form form, std::string_view bytes) {
    std::string out;
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t c = unitAt(form, bytes, at);
        at += unitSize(form);
        if (unitSize(form) == 2 && c >= 0xD800 && c <= 0xDBFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(form, bytes, at) - 0xDC00);
            at += 2;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string utf8ToUnicode(Form form, std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = *codePointAt(text, at);
        at += utf8Length(c);
        if (unitSize(form) == 4 || c < 0x10000) {
            appendUnit(form, out, c);
        } else {
            appendUnit(form, out, 0xD800 + ((c - 0x10000) >> 10));
            appendUnit(form, out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::wstring systemDecode(unsigned code_page, DWORD flags, std::string_view bytes) {
    if (bytes.empty()) return {};
    std::wstring wide(bytes.size(), L'\0');  // no page makes more UTF-16 units than bytes
    const int count = MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                          static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(count));
    return wide;
}

// Bytes of the page for `wide`; none when the page lacks a character.
std::optional<std::string> systemEncode(const Conversion& handle, std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const bool flags_accepted = handle.form != Form::stateful && handle.form != Form::gb18030;
    const DWORD flags = flags_accepted ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL used_default = FALSE;
    BOOL* const used_default_out = flags_accepted ? &used_default : nullptr;
    // Room for the longest form of every unit, and a stateful page's shifts:
    // one call, not one to size the output and one to fill it.
    std::string bytes(wide.size() * (handle.form == Form::stateful ? 8 : 4) + 16, '\0');
    const int size = WideCharToMultiByte(handle.code_page, flags, wide.data(), static_cast<int>(wide.size()),
                                         bytes.data(), static_cast<int>(bytes.size()), nullptr, used_default_out);
    if (size <= 0 || used_default) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(size));
    // Without the flags, only the way back shows a character the page lacks;
    // with them, a page may still write a character as bytes it refuses to
    // read (Wine's write private-use ones so).
    if (systemDecode(handle.code_page, flags_accepted ? MB_ERR_INVALID_CHARS : 0, bytes) != wide) return std::nullopt;
    if (handle.form == Form::double_byte && !withinPage(handle.page_bytes, bytes)) return std::nullopt;
    return bytes;
}

// `input` (whole characters) converted, or none when the encoding refuses it.
std::optional<std::string> convertRun(const Conversion& handle, std::string_view input) {
    if (isUnicodeForm(handle.form)) {
        return handle.to_utf8 ? unicodeToUtf8(handle.form, input) : utf8ToUnicode(handle.form, input);
    }
    if (!handle.to_utf8) return systemEncode(handle, utf16Of(input));
    if (input.empty()) return std::string();
    if (handle.form == Form::stateful && handle.stateful) {
        // The system starts in the initial state: the prefix puts it where the
        // last run stopped. No strictness flag here: the text must come back
        // as the same characters, whatever shifts the page's encoder adds.
        const std::string bytes = handle.stateful->prefix().append(input);
        const std::wstring wide = systemDecode(handle.code_page, 0, bytes);
        const std::optional<std::string> back = systemEncode(handle, wide);
        if (!back || !sameStatefulText(handle.stateful->encoding(), bytes, *back)) return std::nullopt;
        return utf8Of(wide);
    }
    if (handle.form == Form::stateful) {
        // No strictness flag here: the text must come back as the same bytes.
        const std::wstring wide = systemDecode(handle.code_page, 0, input);
        if (wide.empty() || systemEncode(handle, wide) != std::optional<std::string>(input)) return std::nullopt;
        return utf8Of(wide);
    }
    const std::wstring wide = systemDecode(handle.code_page, MB_ERR_INVALID_CHARS, input);
    if (wide.empty()) return std::nullopt;
    return utf8Of(wide);
}

}  // namespace

struct Converter::State : Conversion {};

Converter::Converter(const std::filesystem::path& file, const std::string& from, const std::string& to)
    : state_(std::make_unique<State>()) {
    Conversion& conversion = *state_;
    conversion.to_utf8 = namesUtf8(to);
    const std::string& other = conversion.to_utf8 ? from : to;
    const auto unknown = [&] {
        return FileError(file, FileError::Kind::unknown_encoding,
                         {.cause = other + ": " + std::strerror(EINVAL), .encoding = other});
    };
    if (!conversion.to_utf8 && !namesUtf8(from)) throw unknown();
    if (const std::optional<Form> form = unicodeForm(other)) {
        conversion.form = *form;
        return;
    }
    const std::optional<NamedCodePage> page = codePageNamed(other);
    CPINFOEXW info{};
    if (!page || !IsValidCodePage(page->number) || !GetCPInfoExW(page->number, 0, &info)) throw unknown();
    conversion.code_page = page->number;
    if (isStatefulCodePage(page->number)) {
        conversion.form = Form::stateful;
        const std::optional<StatefulEncoding> followed = statefulEncodingOf(page->number);
        if (conversion.to_utf8 && followed) conversion.stateful.emplace(*followed);
    } else if (page->number == 54936) {
        conversion.form = Form::gb18030;
    } else if (info.MaxCharSize == 2) {
        conversion.form = Form::double_byte;
        if (const std::optional<PageBytes> known = pageBytes(*page)) {
            conversion.page_bytes = *known;
        } else {
            conversion.page_bytes.trail.fill(true);
            for (std::size_t i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
                for (unsigned byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) {
                    conversion.page_bytes.role[byte] = PageBytes::Role::lead;
                }
            }
        }
    } else if (info.MaxCharSize == 1) {
        conversion.form = Form::single_byte;
    } else {
        throw unknown();  // UTF-7, UTF-8 by number and the like: not a legacy page
    }
}

Converter::~Converter() = default;

std::size_t Converter::convert(const char** in, std::size_t* in_left, char** out, std::size_t* out_left) {
    if (in == nullptr || *in == nullptr) {
        // Each run is converted whole, so nothing is held back: only the state
        // returns to the initial one. Each run written ends in it already.
        reset();
        return 0;
    }
    while (*in_left > 0) {
        const std::string_view input(*in, *in_left);
        // A run whose output fits the room, at most run_bytes long.
        const std::size_t room = *out_left > run_slack ? (*out_left - run_slack) / outputPerInputByte(*state_) : 0;
        Run run = wholeCharacters(*state_, input, std::clamp<std::size_t>(room, 1, run_bytes));
        if (run.characters == 0) return fail(run.stop == Stop::unfinished ? EINVAL : EILSEQ);
        // Where the encoding refuses the run, or it finds no room after all,
        // its first half, down to the one character at fault.
        for (;;) {
            const std::optional<std::string> converted = convertRun(*state_, input.substr(0, run.length));
            if (converted && converted->size() <= *out_left) {
                std::memcpy(*out, converted->data(), converted->size());
                *out += converted->size();
                *out_left -= converted->size();
                if (state_->stateful) readOver(*state_->stateful, input.substr(0, run.length));
                *in += run.length;
                *in_left -= run.length;
                break;
            }
            if (run.characters == 1) return fail(converted ? E2BIG : EILSEQ);
            run = wholeCharacters(*state_, input, run.length / 2);
        }
    }
    return 0;
}

void Converter::reset() {
    if (state_->stateful) state_->stateful->reset();
}
