#pragma once

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvel {

// The layout of what a window scrolls as a whole (a resizable QScrollArea's
// widget). It says it has no height for a width: the scroll area then lays
// the content out at the window's height, down to its least size. Otherwise
// a word-wrapped label below it makes the area ask for the preferred height
// of everything, and the window scrolls what would have fitted. The real
// layout goes inside it, and still wraps its labels to their width.
class ScrolledContentLayout final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    bool hasHeightForWidth() const override { return false; }
};

// Makes `content`, laid out by `layout`, the whole of `window`, scrolled
// where the window is smaller than its least size ("WindowScroller").
inline QScrollArea* ScrollAsAWhole(QWidget& window, QWidget* content, QLayout* layout) {
    (new ScrolledContentLayout(content))->addLayout(layout);
    auto* scroller = new QScrollArea(&window);
    scroller->setObjectName(QStringLiteral("WindowScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    auto* top = new QVBoxLayout(&window);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(scroller);
    return scroller;
}

}  // namespace korvel
