/*
 * Converts through one iconv descriptor, opened by the constructor and closed with the object; its
 * shift state carries over from one convert to the next until reset.
 */
#include "engine/converter.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "engine/file_error.h"

// One iconv descriptor.
struct Converter::State {
    iconv_t descriptor;
};

Converter::Converter(const std::filesystem::path& file, const std::string& from, const std::string& to)
    : state_(std::make_unique<State>()) {
    state_->descriptor = iconv_open(to.c_str(), from.c_str());
    if (state_->descriptor == reinterpret_cast<iconv_t>(-1)) {
        // Saved first, since building the message may change errno.
        const int error_number = errno;
        const std::string& missing = from == "UTF-8" ? to : from;
        throw FileError(file, FileError::Kind::unknown_encoding,
                        {.cause = missing + ": " + std::strerror(error_number), .encoding = missing});
    }
}

// Does not run when the constructor throws, so a failed descriptor is not closed.
Converter::~Converter() { iconv_close(state_->descriptor); }

std::size_t Converter::convert(const char** in, std::size_t* in_left, char** out, std::size_t* out_left) {
    // glibc declares the input as char** although it never writes through it.
    return iconv(state_->descriptor, const_cast<char**>(in), in_left, out, out_left);
}

// Without an output buffer, iconv returns to its initial state and writes nothing.
void Converter::reset() { iconv(state_->descriptor, nullptr, nullptr, nullptr, nullptr); }
