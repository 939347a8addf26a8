/*
 * Builds and recognises leftover names from one shared tag, so that both sides spell it alike.
 * leftoverStem puts a dot and the shortened file name before the tag; isLeftoverOf measures back
 * from the end, past the random suffix, and compares the tag there, so the shortened name in front
 * need not match.
 */
#include "engine/leftover_name.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

namespace {

namespace fs = std::filesystem;
using Units = fs::path::string_type;

// Room for the kind, the identity (up to 16 + 1 + 32 digits) and the suffix
// within the 255 units a name may have.
constexpr std::size_t kept_name_units = 160;

bool continues(fs::path::value_type unit) {
    const auto code = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<fs::path::value_type>>(unit));
    if constexpr (sizeof unit == 1) {
        return (code & 0xC0) == 0x80;  // a UTF-8 continuation byte
    } else {
        return code >= 0xDC00 && code <= 0xDFFF;  // the second half of a surrogate pair
    }
}

// `.<kind>-<identity>-`, in lower case.
std::string tag(std::string_view kind, const FileVersion& owner) {
    char identity[64];
    // Padding the low half to 16 digits keeps ids apart: high 1 with low 23 and high 12 with low 3
    // would otherwise both read 123.
    if (owner.file_id_high != 0) {
        std::snprintf(identity, sizeof identity, "%llx-%llx%016llx", static_cast<unsigned long long>(owner.device),
                      static_cast<unsigned long long>(owner.file_id_high),
                      static_cast<unsigned long long>(owner.file_id));
    } else {
        std::snprintf(identity, sizeof identity, "%llx-%llx", static_cast<unsigned long long>(owner.device),
                      static_cast<unsigned long long>(owner.file_id));
    }
    std::string text = ".";
    text += kind;
    text += '-';
    text += identity;
    text += '-';
    return text;
}

fs::path::value_type lower(fs::path::value_type unit) { return unit >= 'A' && unit <= 'Z' ? unit + ('a' - 'A') : unit; }

bool isSuffixLetter(fs::path::value_type unit) {
    return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z');
}

}  // namespace

// Steps back while the first unit to be dropped continues a character: with a two-byte character
// at positions 159 and 160, a cut at 160 moves to 159 and drops it whole.
Units cutOnCharacter(Units name, std::size_t units) {
    if (name.size() <= units) return name;
    while (units > 0 && continues(name[units])) --units;
    name.resize(units);
    return name;
}

Units leftoverStem(const fs::path& beside, std::string_view kind, const FileVersion& owner) {
    Units stem(1, '.');
    stem += cutOnCharacter(beside.filename().native(), kept_name_units);
    for (const char c : tag(kind, owner)) stem += static_cast<fs::path::value_type>(c);
    return stem;
}

bool isLeftoverOf(const fs::path& name, std::string_view kind, const FileVersion& owner) {
    const Units& found = name.native();
    const std::string wanted = tag(kind, owner);
    // At least `.` and a character of the file's name before the tag.
    if (found.size() < 2 + wanted.size() + leftover_suffix_length || found.front() != '.') return false;
    // The size check above keeps this from wrapping below zero. In a name of 30 units the 9-unit
    // tag .new-1-2- has to start at 30 - 6 - 9 = 15.
    const std::size_t at = found.size() - leftover_suffix_length - wanted.size();
    // Only the found name is lowered, so a `kind` with capitals would match nothing.
    return std::equal(wanted.begin(), wanted.end(), found.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char w, fs::path::value_type f) { return lower(f) == static_cast<fs::path::value_type>(w); }) &&
           std::all_of(found.end() - leftover_suffix_length, found.end(), isSuffixLetter);
}
