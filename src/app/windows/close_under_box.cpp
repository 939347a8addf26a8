/*
 * Ties the object to the window it is given, at construction.
 */
#include "app/close_under_box.h"

CloseUnderBox::CloseUnderBox(wxTopLevelWindow& window) : window_(window) {}

CloseUnderBox::~CloseUnderBox() = default;
