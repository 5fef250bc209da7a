#include "widgets/DesignedFont.h"

#include <QStringList>

namespace korvel {

QFont DesignedFont(const QString& family, int pixelHeight, bool bold) {
    QFont font;
    font.setFamilies({family, QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

}  // namespace korvel
