#include "engine/progress.h"

Progress& Progress::none() noexcept {
    // Holds nothing: one instance serves every caller.
    static Progress nothing;
    return nothing;
}
