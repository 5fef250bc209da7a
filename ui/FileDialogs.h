#pragma once

#include <QFileDialog>
#include <QFileIconProvider>
#include <QString>

class QWidget;

namespace korvel {

// Tells a file's type and icon by its name alone, never by its contents. The
// toolkit's own provider reads a file without a known suffix to tell its
// type, and some files never answer a read: the dialog that showed /proc as
// root read /proc/kmsg and waited for good. Folders and devices are told as
// the toolkit tells them, which reads nothing either.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// Every file dialog of the program goes through this before it is shown.
void ReadNoFileContents(QFileDialog& dialog);

// What a file dialog of the program asks for.
struct FileDialogRecipe {
    QString title{};
    QString objectName{};  // for tests, which find the dialog by it
    QString filters{};     // "Korvel (*.kvl);;All Files (*)"
    bool save = false;     // a name to write, else one to read
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString defaultSuffix{};  // none: a name is kept as typed
    bool confirmOverwrite = true;
};

// The name chosen, and the filter it was chosen under; an empty name means
// cancelled.
struct ChosenFile {
    QString name;
    QString filter;
};

// The one way the program shows a file dialog: modal, reading no file's
// contents to tell its type.
ChosenFile AskForFile(QWidget* parent, const FileDialogRecipe& recipe);

}  // namespace korvel
