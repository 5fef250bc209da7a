#include "widgets/DesignedFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace korvel {

QFont DesignedFont(const QString& family, int pixelHeight, bool bold) {
    const QString standIn = QStringLiteral("Liberation Sans");
    QFont font;
    // Asked first for a face that is not installed, the font database sorts
    // every installed font by its likeness to it (a fontconfig sort, a good
    // part of a millisecond) before it tries the stand-in, and then takes the
    // stand-in all the same. Asked for the stand-in alone, it draws the same
    // glyphs, its fallbacks for the marks it lacks included.
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        font.setFamilies({family, standIn});
    } else {
        font.setFamilies({standIn});
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

}  // namespace korvel
