#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#include "data/AppIcon.h"
#include "ui/Frame.h"
#include "ui/Unit1.h"

namespace {

// For start-up measurements: ends the program once the trainer window has
// been painted for the first time.
class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quitting_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The title only names the error box; Qt's display name would also be
    // appended to every window caption, so it stays unset.
    korvel::SetApplicationTitle(korvel::ApplicationTitleFrom(QString::fromLocal8Bit(argv[0])));
    QApplication::setWindowIcon(korvel::WindowIcon());
    // Wayland compositors ignore the window icon and look up the installed
    // desktop entry by this name instead.
    QGuiApplication::setDesktopFileName(QStringLiteral("korvel"));
    korvel::ConfigureHintTiming();
    korvel::ReadDecimalSeparator();
    korvel::WatchLocaleChanges();

    try {
        korvel::CreateWindows();
    } catch (const std::exception& error) {
        korvel::ShowError(korvel::ErrorMessage(error));
        return 0;
    }
    if (qEnvironmentVariableIsSet("KORVEL_QUIT_AFTER_FIRST_PAINT")) {
        korvel::Form1->installEventFilter(new QuitAfterFirstPaint(korvel::Form1));
    }
    return korvel::RunApplication();
}
