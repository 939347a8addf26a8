#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The encoding the user's own legacy files are most likely in, as the
// platform tells it: Windows' ANSI code page, elsewhere the language and
// territory of the locale in effect (LC_CTYPE). None where that points to no
// East Asian encoding.
std::optional<std::string> legacyEncodingHint();

// The hint of a locale name such as "zh_TW.UTF-8", and of a Windows code page.
std::optional<std::string> hintForLocale(std::string_view locale_name);
std::optional<std::string> hintForCodePage(unsigned code_page);

// The detector often misnames a short East Asian text (as a Western page, or
// as another East Asian encoding); larger files it names right.
inline constexpr std::uint64_t hinted_file_most_bytes = 1024 * 1024;

// The name to read `bytes` (the whole of `file`) in, the detector having named
// them `detected`: the hinted encoding when they are valid in it and read there
// as East Asian text, and the detector named nothing, a page it gives such text
// when it misreads it, or another East Asian encoding in which fewer common
// characters are read (as many, for Korean words between spaces); a page named
// for a language it saw only gives way when the text is plainly East Asian, of
// the most frequent characters or so that the detector agrees once given it
// several times over, and a Central European page only when both hold.
// Otherwise `detected`.
std::optional<std::string> hintedEncoding(const std::filesystem::path& file, std::string_view bytes,
                                          const std::optional<std::string>& detected,
                                          const std::optional<std::string>& hint);
