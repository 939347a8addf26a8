#pragma once

// Gives the new file `replacement` what the file `former` must keep when the
// new one takes its place by a rename: its attributes (hidden, system, …),
// its creation time and an access list of its own. A rename carries none of
// them. Best effort, as the system's own replace does it: what cannot be
// carried over fails nothing. `former` needs FILE_READ_ATTRIBUTES and
// READ_CONTROL, `replacement` FILE_WRITE_ATTRIBUTES and WRITE_DAC.
void keepMetadata(void* former, void* replacement) noexcept;
