#include "ui/StartKorvel.h"

#include <QApplication>
#include <QIcon>

#include "data/AppIcon.h"
#include "ui/Frame.h"
#include "ui/ProgramOptions.h"

namespace korvel {

int StartKorvel(int argc, char** argv, const std::function<void()>& windowsCreated) {
    // Before the application object, which needs a display: --help needs none.
    if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
    QApplication application(argc, argv);
    // The title only names the error box; Qt's display name would also be
    // appended to every window caption, so it stays unset.
    SetApplicationTitle(ApplicationTitleFrom(QString::fromLocal8Bit(argv[0])));
    QApplication::setWindowIcon(WindowIcon());
    // Wayland compositors ignore the window icon and look up the installed
    // desktop entry by this name instead.
    QGuiApplication::setDesktopFileName(QStringLiteral("korvel"));
    ConfigureHintTiming();
    ReadDecimalSeparator();
    WatchLocaleChanges();

    try {
        CreateWindows();
    } catch (const std::exception& error) {
        ShowError(ErrorMessage(error));
        return 0;
    }
    if (windowsCreated) windowsCreated();
    return RunApplication();
}

}  // namespace korvel
