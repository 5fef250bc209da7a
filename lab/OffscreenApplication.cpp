#include "lab/OffscreenApplication.h"

namespace korvel::lab {

namespace {

QtMessageHandler previousHandler = nullptr;

// Starting the platform can warn about the desktop session (no runtime folder
// when run as root, say); none of that concerns a command that only draws
// into a file, and a usage error must stay one line. A message that ends the
// program, or says something failed, is passed on.
void DropStartupNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if ((type == QtCriticalMsg || type == QtFatalMsg) && previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

}  // namespace

std::unique_ptr<QGuiApplication> MakeOffscreenApplication() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The object keeps references to these for its whole life.
    static int argc = 1;
    static char name[] = "korvel-lab";
    static char* argv[] = {name, nullptr};
    previousHandler = qInstallMessageHandler(DropStartupNotes);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previousHandler);
    return app;
}

}  // namespace korvel::lab
