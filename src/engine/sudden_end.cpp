#include "engine/sudden_end.h"

#include <utility>

namespace {

// The one process-wide pointer the engine keeps: an end that skips the
// unwinding reaches the write under way only through it.
WholeOnSuddenEnd* registered = nullptr;

}  // namespace

WholeOnSuddenEnd::WholeOnSuddenEnd(std::function<void()> make_whole) noexcept
    : make_whole_(std::move(make_whole)), outer_(registered) {
    registered = this;
}

WholeOnSuddenEnd::~WholeOnSuddenEnd() {
    if (registered == this) registered = outer_;
}

void beforeSuddenEnd() noexcept {
    WholeOnSuddenEnd* const write = registered;
    if (!write) return;
    registered = nullptr;
    try {
        write->make_whole_();
    } catch (...) {
        // Ending anyway: what is left is what a kill would leave.
    }
}
