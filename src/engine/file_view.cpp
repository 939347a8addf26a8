/*
 * Hands a view from one owner to another, leaving the source null and empty.
 */
#include "engine/file_view.h"

#include <utility>

FileView::FileView(FileView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileView& FileView::operator=(FileView&& other) noexcept {
    // Without this test, moving onto itself would release the view.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

FileView::~FileView() { release(); }
