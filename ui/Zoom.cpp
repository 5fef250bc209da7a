#include "ui/Zoom.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QGroupBox>
#include <QMenu>
#include <QRect>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace korvel {

namespace {

constexpr char kDesignedFont[] = "korvelDesignedFont";
constexpr char kDesignedGeometry[] = "korvelDesignedGeometry";
constexpr char kDesignedMinimum[] = "korvelDesignedMinimum";
constexpr char kZoomedBy[] = "korvelZoomedBy";

QFont Scaled(QFont font, double factor) {
    if (font.pixelSize() > 0) {
        // Down, not to the nearest: glyphs grow a little faster than their
        // size, and a caption must still fit the place it was designed for.
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * factor))));
    } else if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    }
    return font;
}

// A font set on the widget itself (not one it inherits), taken at the first zoom.
void ZoomFont(QWidget& widget, double factor) {
    QVariant designed = widget.property(kDesignedFont);
    if (!designed.isValid()) {
        if (!widget.testAttribute(Qt::WA_SetFont) && widget.isWindow() == false) return;
        designed = widget.font();
        widget.setProperty(kDesignedFont, designed);
    }
    widget.setFont(Scaled(designed.value<QFont>(), factor));
}

void ZoomFonts(QWidget& window, double factor) {
    ZoomFont(window, factor);
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Another window below this one zooms itself; a menu is the window's own.
        if (child->isWindow() && qobject_cast<QMenu*>(child) == nullptr) continue;
        if (qobject_cast<QMenu*>(child) != nullptr) {
            if (!child->property(kDesignedFont).isValid()) child->setProperty(kDesignedFont, child->font());
            child->setFont(Scaled(child->property(kDesignedFont).value<QFont>(), factor));
            continue;
        }
        if (child->testAttribute(Qt::WA_SetFont) || child->property(kDesignedFont).isValid()) {
            ZoomFont(*child, factor);
        }
    }
}

QRect ScaledRect(const QRect& r, double factor) {
    const auto at = [factor](int v) { return static_cast<int>(std::lround(v * factor)); };
    return QRect(at(r.left()), at(r.top()), at(r.width()), at(r.height()));
}

void ZoomPlaces(QWidget& parent, double factor) {
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow()) continue;
        QVariant designed = child->property(kDesignedGeometry);
        if (!designed.isValid()) {
            designed = child->geometry();
            child->setProperty(kDesignedGeometry, designed);
        }
        child->setGeometry(ScaledRect(designed.toRect(), factor));
        // A group box places its controls by hand too.
        if (qobject_cast<QGroupBox*>(child) != nullptr) ZoomPlaces(*child, factor);
    }
}

// The size for a window at its new zoom, within the screen's room.
QSize WithinScreen(const QWidget& window, QSize size) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return size;
    const QRect room = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size() - window.size();
    return size.boundedTo(room.size() - frame);
}

}  // namespace

Zoom& Zoom::Program() {
    static Zoom zoom;
    return zoom;
}

void Zoom::SetPercent(int percent) {
    const int clamped = std::clamp(percent, kSmallest, kLargest);
    if (clamped == percent_) return;
    percent_ = clamped;
    emit Changed();
}

void ZoomPlacedControls(QWidget& window, QWidget& root, double factor) {
    ZoomFonts(window, factor);
    QVariant minimum = root.property(kDesignedMinimum);
    if (!minimum.isValid()) {
        minimum = root.minimumSize();
        root.setProperty(kDesignedMinimum, minimum);
    }
    ZoomPlaces(root, factor);
    const QSize designed = minimum.toSize();
    root.setMinimumSize(static_cast<int>(std::lround(designed.width() * factor)),
                        static_cast<int>(std::lround(designed.height() * factor)));
}

void ZoomLaidOutWindow(QWidget& window, double factor) {
    const double before = window.property(kZoomedBy).isValid() ? window.property(kZoomedBy).toDouble() : 1.0;
    window.setProperty(kZoomedBy, factor);
    ZoomFonts(window, factor);
    if (before == factor) return;
    const QSize size = window.size();
    const double change = factor / before;
    window.resize(WithinScreen(window, QSize(static_cast<int>(std::lround(size.width() * change)),
                                             static_cast<int>(std::lround(size.height() * change)))));
}

}  // namespace korvel
