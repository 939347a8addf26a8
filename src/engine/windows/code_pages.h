#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/stateful_text.h"

// The Windows code page for an encoding name (as the detector or the locale
// gives it, in any case); none when Windows has no page for it.
struct NamedCodePage {
    unsigned number;
    bool euc_kr = false;  // 949 holds more than EUC-KR: its other pairs are refused
};
std::optional<NamedCodePage> codePageNamed(std::string_view name);

// The names the table holds, each once.
std::span<const std::string_view> namedCodePages();

// What each byte may be in a double-byte page's text, as the encoding itself
// defines it: the system's lead bytes tell which bytes begin a pair, not which
// may end one, and its pages take bytes that the encoding has no use for.
struct PageBytes {
    enum class Role : std::uint8_t {
        single,
        lead,     // of a pair, whose second byte is one of `trail`
        refused,  // begins no character that the system's page converts
    };
    std::array<Role, 256> role{};
    std::array<bool, 256> trail{};
};
// None for a page whose structure is not known here; the system alone checks it.
std::optional<PageBytes> pageBytes(const NamedCodePage& page);

// Pages whose text switches character sets by escape sequences; the system
// converts them without any strictness flag.
bool isStatefulCodePage(unsigned number);

// How the engine follows a stateful page's text; none for one it cannot.
std::optional<StatefulEncoding> statefulEncodingOf(unsigned number);
