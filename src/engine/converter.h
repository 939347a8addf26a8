#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

// Converts between UTF-8 and another encoding, strictly both ways: a byte
// sequence the encoding does not define, or a character it lacks, stops the
// conversion; nothing is replaced or guessed.
class Converter {
public:
    // Throws FileError (unknown_encoding) naming `file` when either name is unknown here.
    Converter(const std::filesystem::path& file, const std::string& from, const std::string& to);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // As iconv(3): advances the pointers, returns (size_t)-1 with errno
    // EILSEQ, EINVAL (incomplete input) or E2BIG (output full).
    std::size_t convert(const char** in, std::size_t* in_left, char** out, std::size_t* out_left);
    // Back to the initial shift state.
    void reset();

private:
    // What the platform's conversion holds.
    struct State;

    std::unique_ptr<State> state_;
};

// Puts a converter back in its initial state when the scope ends, however it ends.
class InitialStateOnExit {
public:
    explicit InitialStateOnExit(Converter& converter) : converter_(converter) {}
    ~InitialStateOnExit() { converter_.reset(); }
    InitialStateOnExit(const InitialStateOnExit&) = delete;
    InitialStateOnExit& operator=(const InitialStateOnExit&) = delete;

private:
    Converter& converter_;
};
