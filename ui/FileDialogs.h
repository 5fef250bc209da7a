#pragma once

#include <QFileIconProvider>

class QFileDialog;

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

}  // namespace korvel
