#pragma once

// The new content takes the file's place by ReplaceFileW here, links or not.
inline constexpr bool hard_links_rewritten_in_place = false;
