#pragma once

#include <functional>

// A program can be ended from inside an event it handles between the
// engine's pieces (its display gone, the session over) without its stack
// being unwound, so the catch blocks that put a file's former content back
// never run. While a file is being written, what brings it to a whole state
// is registered here, and whatever ends the program that way calls
// beforeSuddenEnd() first.
class WholeOnSuddenEnd {
public:
    // `make_whole` leaves the file wholly old or wholly new and removes what
    // the write made beside it; it must not throw. The latest registered is
    // the one run.
    explicit WholeOnSuddenEnd(std::function<void()> make_whole) noexcept;
    ~WholeOnSuddenEnd();
    WholeOnSuddenEnd(const WholeOnSuddenEnd&) = delete;
    WholeOnSuddenEnd& operator=(const WholeOnSuddenEnd&) = delete;

private:
    friend void beforeSuddenEnd() noexcept;

    std::function<void()> make_whole_;
    WholeOnSuddenEnd* outer_;
};

// Runs what is registered, once. The write it stands for cannot go on
// afterwards: the program must end right after it.
void beforeSuddenEnd() noexcept;
