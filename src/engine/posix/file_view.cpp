#include "engine/file_view.h"

// Reading into huge pages costs about as little here, and a view of a file
// that another program truncates meanwhile would end this one with SIGBUS.
std::optional<FileView> FileView::of(const InputFile&) { return std::nullopt; }

void FileView::release() noexcept {}
