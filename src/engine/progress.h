#pragma once

#include <cstdint>

// How far one file's turn has come. The engine calls it between the pieces of
// its work, never within one, so whoever shows it can also handle its own
// events there; the engine itself shows nothing.
class Progress {
public:
    enum class Stage { reading, detecting, decoding, replacing, writing };

    virtual ~Progress() = default;

    // `done` of `total`, in the stage's own units (bytes or lines); within one
    // pass of a stage it never falls.
    virtual void advance(Stage, std::uint64_t /*done*/, std::uint64_t /*total*/) {}

    // One that shows nothing.
    static Progress& none() noexcept;
};
