#include "engine/progress.h"

void Progress::advance(Stage stage, std::uint64_t done, std::uint64_t total) {
    report(stage, done, total);
    stopIfRequested();
    yield();
    // What the yield let through may have asked for the stop.
    stopIfRequested();
}

void Progress::stopIfRequested() {
    if (finishing_ > 0 || !stopRequested()) return;
    stopped_ = true;
    throw RunStopped();
}

Progress& Progress::none() noexcept {
    // Holds nothing that changes: one instance serves every caller.
    static Progress nothing;
    return nothing;
}
