#include "data/AppIcon.h"

#include <QPixmap>
#include <QSize>
#include <QString>

namespace korvel {

QIcon AppIcon() {
    // PNG renders only: the SVG needs an icon-engine plugin that a plain Qt
    // installation may lack, and a missing plugin would give an empty icon.
    QIcon icon;
    for (const int size : {48, 128, 256}) {
        icon.addFile(QStringLiteral(":/korvel/icons/korvel-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QIcon WindowIcon() { return QIcon(QPixmap(QStringLiteral(":/korvel/icons/korvel-48.png"))); }

}  // namespace korvel
