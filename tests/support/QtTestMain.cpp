// Shared main for the tests that need a QApplication: the offscreen platform
// and one pinned locale for the whole binary, so a test never depends on the
// desktop or the language of the machine it runs on.
#include <QApplication>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    // Qt's own settings (a file dialog's last folder) go to a test folder of
    // their own, so one test run never opens another's leftover place.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
