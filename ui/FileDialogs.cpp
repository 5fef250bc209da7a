/*
 * Runs a modal file dialog from a recipe and tells regular files apart by name alone. AskForFile
 * builds the dialog, applies the recipe and passes it to ReadNoFileContents before exec, so the
 * name-only provider is in place when the dialog opens. The provider's icon and type both look a
 * file up through MimeTypeByName, and leave whatever is not a regular file to the base class.
 */
#include "ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

namespace korvel {

namespace {

QMimeType MimeTypeByName(const QFileInfo& info) {
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
}

}  // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (!info.isFile()) return QFileIconProvider::icon(info);
    const QMimeType mime = MimeTypeByName(info);
    // Tries the type's own theme icon, then its generic one, then the toolkit's plain file icon,
    // which is asked for by kind and not by file.
    QIcon themed = QIcon::fromTheme(mime.iconName());
    if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
    return themed.isNull() ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : themed;
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType mime = MimeTypeByName(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

ChosenFile AskForFile(QWidget* parent, const FileDialogRecipe& recipe) {
    QFileDialog dialog(parent, recipe.title, QString(), recipe.filters);
    if (!recipe.objectName.isEmpty()) dialog.setObjectName(recipe.objectName);
    ReadNoFileContents(dialog);
    dialog.setAcceptMode(recipe.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(recipe.mode);
    if (!recipe.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(recipe.defaultSuffix);
    // Qt's option is a negative, so the recipe's flag is inverted.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !recipe.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return {dialog.selectedFiles().front(), dialog.selectedNameFilter()};
}

void ReadNoFileContents(QFileDialog& dialog) {
    // Shared by every dialog and never freed: a dialog does not own its provider.
    static NameOnlyIconProvider* const provider = new NameOnlyIconProvider;
    dialog.setIconProvider(provider);
}

}  // namespace korvel
