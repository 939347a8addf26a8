#include "engine/converter.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "code_pages.h"
#include "wide_text.h"
#include "engine/file_error.h"
#include "engine/utf8_validation.h"

namespace {

using Form = ConverterHandle::Form;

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

// What came of converting a run of whole characters.
enum class Outcome { done, refused, no_room };

// Where a run of input stops: at the end, before an unfinished character, or
// before bytes that begin no character at all.
enum class Stop { end, unfinished, invalid };

struct Units {
    std::vector<std::size_t> ends;  // of each whole character (or line) in the input
    Stop stop = Stop::end;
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

// The whole characters at the start of `bytes` in a code page; a line at a
// time for a page with shift states, which every line leaves in ASCII.
Units codePageUnits(const ConverterHandle& handle, std::string_view bytes) {
    Units units;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (handle.form == Form::stateful) {
        for (std::size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
            units.ends.push_back(at + 1);
        }
        const std::size_t whole = units.ends.empty() ? 0 : units.ends.back();
        if (whole < bytes.size()) units.stop = Stop::unfinished;
        return units;
    }
    units.ends.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = 1;
        if (handle.form == Form::gb18030 && byte(at) >= 0x81 && byte(at) <= 0xFE) {
            length = bytes.size() - at < 2 ? 2 : byte(at + 1) >= 0x30 && byte(at + 1) <= 0x39 ? 4 : 2;
        } else if (handle.form == Form::double_byte) {
            const PageBytes::Role role = handle.page_bytes.role[byte(at)];
            if (role == PageBytes::Role::refused ||
                (role == PageBytes::Role::lead && at + 1 < bytes.size() && !handle.page_bytes.trail[byte(at + 1)])) {
                units.stop = Stop::invalid;
                return units;
            }
            if (role == PageBytes::Role::lead) length = 2;
        }
        if (bytes.size() - at < length) {
            units.stop = Stop::unfinished;
            return units;
        }
        at += length;
        units.ends.push_back(at);
    }
    return units;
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

// The whole UTF-8 characters at the start of `text`.
Units utf8Units(std::string_view text) {
    Units units;
    units.ends.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::optional<char32_t> c = codePointAt(text, at);
        if (!c) {
            units.stop = isUnfinishedUtf8(text.substr(at)) ? Stop::unfinished : Stop::invalid;
            return units;
        }
        at += utf8Length(*c);
        units.ends.push_back(at);
    }
    return units;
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

// The whole characters at the start of UTF-16 or UTF-32 bytes.
Units unicodeUnits(Form form, std::string_view bytes) {
    Units units;
    const std::size_t size = unitSize(form);
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < size) {
            units.stop = Stop::unfinished;
            return units;
        }
        const std::uint32_t value = unitAt(form, bytes, at);
        std::size_t length = size;
        if (size == 2 && value >= 0xD800 && value <= 0xDBFF) {
            length = 4;
            if (bytes.size() - at < 4) {
                units.stop = Stop::unfinished;
                return units;
            }
            const std::uint32_t low = unitAt(form, bytes, at + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                units.stop = Stop::invalid;
                return units;
            }
        } else if (!isScalar(value)) {
            units.stop = Stop::invalid;
            return units;
        }
        at += length;
        units.ends.push_back(at);
    }
    return units;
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
std::optional<std::string> systemEncode(const ConverterHandle& handle, std::wstring_view wide) {
    if (wide.empty()) return std::string();
    const bool flags_accepted = handle.form != Form::stateful && handle.form != Form::gb18030;
    const DWORD flags = flags_accepted ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL used_default = FALSE;
    BOOL* const used_default_out = flags_accepted ? &used_default : nullptr;
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(handle.code_page, flags, wide.data(), length, nullptr, 0, nullptr, used_default_out);
    if (size <= 0 || used_default) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(handle.code_page, flags, wide.data(), length, bytes.data(), size, nullptr, used_default_out) != size ||
        used_default) {
        return std::nullopt;
    }
    // Without the flags, only the way back shows a character the page lacks;
    // with them, a page may still write a character as bytes it refuses to
    // read (Wine's write private-use ones so).
    if (systemDecode(handle.code_page, flags_accepted ? MB_ERR_INVALID_CHARS : 0, bytes) != wide) return std::nullopt;
    if (handle.form == Form::double_byte && !withinPage(handle.page_bytes, bytes)) return std::nullopt;
    return bytes;
}

// `input` (whole characters) converted, or none when the encoding refuses it.
std::optional<std::string> convertRun(const ConverterHandle& handle, std::string_view input) {
    if (isUnicodeForm(handle.form)) {
        return handle.to_utf8 ? unicodeToUtf8(handle.form, input) : utf8ToUnicode(handle.form, input);
    }
    if (!handle.to_utf8) return systemEncode(handle, toWide(input));
    if (input.empty()) return std::string();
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

Converter::Converter(const std::filesystem::path& file, const std::string& from, const std::string& to) {
    handle_.to_utf8 = namesUtf8(to);
    const std::string& other = handle_.to_utf8 ? from : to;
    const auto unknown = [&] {
        return FileError(file, FileError::Kind::unknown_encoding,
                         {.cause = other + ": " + std::strerror(EINVAL), .encoding = other});
    };
    if (!handle_.to_utf8 && !namesUtf8(from)) throw unknown();
    if (const std::optional<Form> form = unicodeForm(other)) {
        handle_.form = *form;
        return;
    }
    const std::optional<NamedCodePage> page = codePageNamed(other);
    CPINFOEXW info{};
    if (!page || !IsValidCodePage(page->number) || !GetCPInfoExW(page->number, 0, &info)) throw unknown();
    handle_.code_page = page->number;
    if (isStatefulCodePage(page->number)) {
        handle_.form = Form::stateful;
    } else if (page->number == 54936) {
        handle_.form = Form::gb18030;
    } else if (info.MaxCharSize == 2) {
        handle_.form = Form::double_byte;
        if (const std::optional<PageBytes> known = pageBytes(*page)) {
            handle_.page_bytes = *known;
        } else {
            handle_.page_bytes.trail.fill(true);
            for (std::size_t i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2) {
                for (unsigned byte = info.LeadByte[i]; byte <= info.LeadByte[i + 1]; ++byte) {
                    handle_.page_bytes.role[byte] = PageBytes::Role::lead;
                }
            }
        }
    } else if (info.MaxCharSize == 1) {
        handle_.form = Form::single_byte;
    } else {
        throw unknown();  // UTF-7, UTF-8 by number and the like: not a legacy page
    }
}

Converter::~Converter() = default;

std::size_t Converter::convert(const char** in, std::size_t* in_left, char** out, std::size_t* out_left) {
    if (in == nullptr || *in == nullptr) return 0;  // no shift state outlives a call
    const std::string_view input(*in, *in_left);
    const Units units = handle_.to_utf8 ? (isUnicodeForm(handle_.form) ? unicodeUnits(handle_.form, input)
                                                                       : codePageUnits(handle_, input))
                                        : utf8Units(input);
    // The whole run at once; where that fails, halves of it, down to the one
    // character that the encoding refuses or that finds no room.
    std::size_t done = 0;  // characters converted and handed over
    std::size_t done_bytes = 0;
    while (done < units.ends.size()) {
        std::size_t last = units.ends.size();
        for (;;) {
            const std::size_t begin = done_bytes;
            const std::size_t end = units.ends[last - 1];
            const std::optional<std::string> converted = convertRun(handle_, input.substr(begin, end - begin));
            const Outcome outcome = !converted ? Outcome::refused
                                    : converted->size() > *out_left ? Outcome::no_room
                                                                    : Outcome::done;
            if (outcome == Outcome::done) {
                std::memcpy(*out, converted->data(), converted->size());
                *out += converted->size();
                *out_left -= converted->size();
                *in += end - begin;
                *in_left -= end - begin;
                done = last;
                done_bytes = end;
                break;
            }
            if (last - done == 1) return fail(outcome == Outcome::refused ? EILSEQ : E2BIG);
            last = done + (last - done) / 2;
        }
    }
    if (units.stop == Stop::invalid) return fail(EILSEQ);
    if (units.stop == Stop::unfinished) return fail(EINVAL);
    return 0;
}

void Converter::reset() {}
