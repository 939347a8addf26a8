#pragma once

// A file with a second hard link is rewritten in place behind a backup here.
inline constexpr bool hard_links_rewritten_in_place = true;

// While a file is rewritten in place, the write's handles hold its name: another
// program's deletion waits for them (and Wine does not report it pending), and
// no other file can be renamed over it.
inline constexpr bool name_held_while_rewritten_in_place = true;
