#pragma once

#include <iconv.h>

#include <filesystem>
#include <string>

// Owns one iconv descriptor; strict both ways (no //TRANSLIT, no //IGNORE).
class Converter {
public:
    // Throws FileError (unknown_encoding) naming `file` when iconv lacks either name.
    Converter(const std::filesystem::path& file, const std::string& from, const std::string& to);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Plain iconv(3): advances the pointers, returns (size_t)-1 with errno
    // EILSEQ, EINVAL (incomplete input) or E2BIG (output full).
    std::size_t convert(const char** in, std::size_t* in_left, char** out, std::size_t* out_left);
    // Back to the initial shift state.
    void reset();

private:
    iconv_t descriptor_;
};
