// The yardstick for start-up: an empty Qt main window with a menu bar, which
// ends itself after its first paint when KORVEL_QUIT_AFTER_FIRST_PAINT is set,
// exactly as korvel does.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>

namespace {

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
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"));
    window.resize(733, 514);
    if (qEnvironmentVariableIsSet("KORVEL_QUIT_AFTER_FIRST_PAINT")) {
        window.installEventFilter(new QuitAfterFirstPaint(&window));
    }
    window.show();
    return QApplication::exec();
}
