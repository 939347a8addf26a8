#pragma once

#include <string>
#include <string_view>

// UTF-16 from the system as UTF-8, and back; a lone surrogate or an invalid
// byte becomes U+FFFD, as these are for messages and command lines only.
std::string toUtf8(std::wstring_view wide);
std::wstring toWide(std::string_view utf8);
