/*
 * Looks up a file's MIME type from its name for both the icon and the type text, and gives every
 * dialog passed in the same provider.
 */
#include "ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

namespace korvel {

namespace {

QMimeType MimeTypeByName(const QFileInfo& info) {
    // The default mode would open the file when its suffix settles nothing.
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
}

}  // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (!info.isFile()) return QFileIconProvider::icon(info);
    const QMimeType mime = MimeTypeByName(info);
    QIcon themed = QIcon::fromTheme(mime.iconName());
    // A theme may lack text-x-python yet have the broader text-x-generic.
    if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
    // Asked for by kind, not by file, so the last resort opens nothing.
    return themed.isNull() ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : themed;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType mime = MimeTypeByName(info);
    // A type without a description shows its name, such as application/pdf.
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

void ReadNoFileContents(QFileDialog& dialog) {
    // Shared by every dialog and never freed: a dialog does not own its provider.
    static NameOnlyIconProvider* const provider = new NameOnlyIconProvider;
    dialog.setIconProvider(provider);
}

}  // namespace korvel
