#pragma once

// A file with a second hard link is rewritten in place behind a backup here.
inline constexpr bool hard_links_rewritten_in_place = true;

// Another program may delete the file or rename another over it while it is
// rewritten in place.
inline constexpr bool name_held_while_rewritten_in_place = false;
