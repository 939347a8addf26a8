#pragma once

#include <cstdint>
#include <exception>

// Thrown out of Progress::advance when the run is to stop there. It passes
// through the engine like any failure, so the file at hand keeps its former
// content and nothing is left beside it.
class RunStopped : public std::exception {
public:
    const char* what() const noexcept override { return "the run was stopped"; }
};

// How far one file's turn has come. The engine calls it between the pieces of
// its work, never within one, so whoever shows it can also handle its own
// events there; the engine itself shows nothing.
class Progress {
public:
    enum class Stage { reading, detecting, decoding, replacing, writing };

    virtual ~Progress() = default;

    // `done` of `total`, in the stage's own units (bytes or lines); within one
    // pass of a stage it never falls. May throw RunStopped, but not while a
    // Finishing lives.
    virtual void advance(Stage, std::uint64_t /*done*/, std::uint64_t /*total*/) {}

    // Held from the moment a file's new content is in place: what follows
    // finishes that file, so a stop waits for it.
    class Finishing {
    public:
        explicit Finishing(Progress& progress) noexcept : progress_(progress) { ++progress_.finishing_; }
        ~Finishing() { --progress_.finishing_; }
        Finishing(const Finishing&) = delete;
        Finishing& operator=(const Finishing&) = delete;

    private:
        Progress& progress_;
    };

    // Whether advance() may stop the run now.
    bool mayStop() const noexcept { return finishing_ == 0; }

    // One that shows nothing.
    static Progress& none() noexcept;

private:
    int finishing_ = 0;
};
