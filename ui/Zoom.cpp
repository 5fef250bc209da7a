#include "ui/Zoom.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
constexpr char kDesignedWidth[] = "korvelDesignedWidth";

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

// A font as it was at 100 %, from one taken at `zoom`.
QFont Unscaled(QFont font, double zoom) {
    if (zoom == 1.0) return font;
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() / zoom))));
    } else if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() / zoom);
    }
    return font;
}

// The window and every widget below it whose font was set on it (not one it
// inherits), and the window's menus; not the other windows below it, which
// zoom themselves.
std::vector<QWidget*> OwnFonts(QWidget& window) {
    std::vector<QWidget*> owners{&window};
    for (QWidget* child : window.findChildren<QWidget*>()) {
        const bool menu = qobject_cast<QMenu*>(child) != nullptr;
        if (child->isWindow() && !menu) continue;
        if (menu || child->testAttribute(Qt::WA_SetFont) || child->property(kDesignedFont).isValid()) {
            owners.push_back(child);
        }
    }
    return owners;
}

// Every designed font is taken before any font changes: a font set on a
// child with only some of its parts (bold, say) inherits the rest from its
// parent, and taken after the parent's grew it would grow twice. A widget
// made while the window stood at `before` has its font at that zoom.
void ZoomFonts(QWidget& window, double before, double factor) {
    const std::vector<QWidget*> owners = OwnFonts(window);
    for (QWidget* owner : owners) {
        if (!owner->property(kDesignedFont).isValid()) {
            owner->setProperty(kDesignedFont, Unscaled(owner->font(), before));
        }
    }
    for (QWidget* owner : owners) owner->setFont(Scaled(owner->property(kDesignedFont).value<QFont>(), factor));
}

// A field made as wide as a number in its font keeps that room at any zoom.
void ZoomFixedWidths(QWidget& window, double before, double factor) {
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->isWindow()) continue;
        QVariant designed = child->property(kDesignedWidth);
        if (!designed.isValid()) {
            const int width = child->minimumWidth();
            if (width <= 0 || width != child->maximumWidth()) continue;
            designed = width / before;
            child->setProperty(kDesignedWidth, designed);
        }
        child->setFixedWidth(static_cast<int>(std::lround(designed.toDouble() * factor)));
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
    ZoomFonts(window, 1.0, factor);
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
    const double before = WindowZoom(window);
    // Set first: the drawings ask for their room as their fonts change.
    window.setProperty(kZoomedBy, factor);
    ZoomFonts(window, before, factor);
    ZoomFixedWidths(window, before, factor);
    if (before == factor) return;
    const double change = factor / before;
    FitToScreen(window, ZoomedSize(window.size(), change));
}

void FitToScreen(QWidget& window, QSize size) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        window.resize(size);
        return;
    }
    const QRect room = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size() - window.size();
    window.resize(size.boundedTo(room.size() - frame));
    const QRect outer = window.frameGeometry();
    window.move(std::clamp(outer.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())),
                std::clamp(outer.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
}

double WindowZoom(const QWidget& widget) {
    const QVariant zoom = widget.window()->property(kZoomedBy);
    return zoom.isValid() ? zoom.toDouble() : 1.0;
}

QSize ZoomedSize(QSize size, double factor) {
    return QSize(static_cast<int>(std::lround(size.width() * factor)),
                 static_cast<int>(std::lround(size.height() * factor)));
}

}  // namespace korvel
