#include "engine/converter.h"

#include <cerrno>
#include <cstring>

#include "engine/file_error.h"

Converter::Converter(const std::filesystem::path& file, const std::string& from, const std::string& to)
    : handle_(iconv_open(to.c_str(), from.c_str())) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
        const int error_number = errno;
        const std::string& missing = from == "UTF-8" ? to : from;
        throw FileError(file, FileError::Kind::unknown_encoding,
                        {.cause = missing + ": " + std::strerror(error_number), .encoding = missing});
    }
}

Converter::~Converter() { iconv_close(handle_); }

std::size_t Converter::convert(const char** in, std::size_t* in_left, char** out, std::size_t* out_left) {
    // glibc declares the input as char** although it never writes through it.
    return iconv(handle_, const_cast<char**>(in), in_left, out, out_left);
}

void Converter::reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }
