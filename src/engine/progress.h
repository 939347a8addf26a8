#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

// Thrown out of Progress::advance when the run is to stop there. It passes
// through the engine like any failure, so the file at hand keeps its former
// content; a file of the program's that cannot then be removed turns it into
// a FileError that names that file.
class RunStopped : public std::exception {
public:
    const char* what() const noexcept override { return "the run was stopped"; }
};

// The work between two reports: the engine reports at least once per this
// many bytes of a file's text in every stage that goes through it in bytes.
inline constexpr std::size_t bytes_between_reports = 4 * 1024 * 1024;

// One file's turn as the engine sees it from outside: how far it has come,
// a chance for whoever shows it to handle its own events, and whether it is
// to stop. The engine calls advance() between the pieces of its work, never
// within one; it shows nothing itself.
class Progress {
public:
    enum class Stage { reading, detecting, decoding, replacing, writing };

    virtual ~Progress() = default;

    // The engine's point between two pieces: reports `done` of `total`, in the
    // stage's own units (bytes or lines; within one pass of a stage it never
    // falls), yields, and throws RunStopped if a stop is asked, before the
    // yield and after it, unless a Finishing is held.
    void advance(Stage stage, std::uint64_t done, std::uint64_t total);

    // A chance to handle events, which never stops the turn: for the pauses
    // of a finished turn.
    virtual void yield() {}

    // Held from the moment a file's new content is in place: what follows
    // finishes that file, so a stop waits for the next file.
    class Finishing {
    public:
        explicit Finishing(Progress& progress) noexcept : progress_(progress) { ++progress_.finishing_; }
        ~Finishing() { --progress_.finishing_; }
        Finishing(const Finishing&) = delete;
        Finishing& operator=(const Finishing&) = delete;

    private:
        Progress& progress_;
    };

    // Whether advance() has thrown RunStopped: the failure that leaves the
    // turn is the stop's, whatever it became on its way out.
    bool stopped() const noexcept { return stopped_; }

    // One that shows nothing and never stops.
    static Progress& none() noexcept;

protected:
    virtual void report(Stage, std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    // Whether the turn is asked to stop; the engine decides where it does.
    virtual bool stopRequested() { return false; }

private:
    void stopIfRequested();

    int finishing_ = 0;
    bool stopped_ = false;
};
