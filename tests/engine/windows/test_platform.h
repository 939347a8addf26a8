#pragma once

// A file with a second hard link is rewritten in place behind a backup here.
inline constexpr bool hard_links_rewritten_in_place = true;
