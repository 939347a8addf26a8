#pragma once

#include <optional>
#include <string_view>

// The Windows code page for an encoding name (as the detector or the locale
// gives it, in any case); none when Windows has no page for it.
struct NamedCodePage {
    unsigned number;
    bool euc_kr = false;  // 949 holds more than EUC-KR: its other pairs are refused
};
std::optional<NamedCodePage> codePageNamed(std::string_view name);

// Pages whose text switches character sets by escape sequences; the system
// converts them without any strictness flag.
bool isStatefulCodePage(unsigned number);
