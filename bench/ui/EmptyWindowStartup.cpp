// The yardstick for start-up: an empty Qt main window with a menu bar, which
// ends itself after its first paint, exactly as StartupToFirstPaint does.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "bench/ui/QuitAfterFirstPaint.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"));
    window.resize(733, 514);
    window.installEventFilter(new korvel::QuitAfterFirstPaint(&window));
    window.show();
    return QApplication::exec();
}
