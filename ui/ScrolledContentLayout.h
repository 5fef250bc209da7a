#pragma once

#include <QVBoxLayout>

namespace korvel {

// The layout of what a window scrolls as a whole (a resizable QScrollArea's
// widget). It says it has no height for a width: the scroll area then lays
// the content out at the window's height, down to its least size. Otherwise
// a word-wrapped label below it makes the area ask for the preferred height
// of everything, and the window scrolls what would have fitted. Put the real
// layout inside it, which still wraps its labels to their width.
class ScrolledContentLayout final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return false; }
};

}  // namespace korvel
