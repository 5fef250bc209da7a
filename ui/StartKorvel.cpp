#include "ui/StartKorvel.h"

#include <QApplication>
#include <QIcon>

#include "data/AppIcon.h"
#include "engine/FloatEnvironment.h"
#include "help/about.h"
#include "ui/Frame.h"
#include "ui/ProgramOptions.h"
#include "ui/NetworkWindow.h"
#include "ui/SurveyWindow.h"
#include "ui/Unit1.h"
#include "ui/Working.h"

namespace korvel {

namespace {

ToolWindows* Tools = nullptr;

}  // namespace

ToolWindows::ToolWindows(TForm1& trainer) : trainer_(trainer) { trainer_.SetToolWindows(this); }

ToolWindows::~ToolWindows() {
    trainer_.SetToolWindows(nullptr);
    // Stops a running survey before anything it reports to is gone.
    survey_.reset();
    network_.reset();
    working_.reset();
}

void ToolWindows::Open(ToolWindow window) {
    // Each is made on first use: most sessions never open some of them, and
    // start-up stays as fast.
    switch (window) {
        case ToolWindow::Working:
            if (!working_) working_ = std::make_unique<TWorkingForm>(trainer_.Face());
            working_->Open();
            break;
        case ToolWindow::Network:
            if (!network_) network_ = std::make_unique<NetworkWindow>(trainer_.Face());
            network_->Open();
            break;
        case ToolWindow::Survey:
            if (!survey_) survey_ = std::make_unique<SurveyWindow>(trainer_.Face());
            survey_->Open();
            break;
    }
}

bool ToolWindows::WorkingShown() const { return working_ && working_->isVisible(); }

void CreateWindows() {
    try {
        new TForm1();  // sets Form1 itself, before its own start-up runs
    } catch (...) {
        Form1 = nullptr;
        throw;
    }
    Tools = new ToolWindows(*Form1);
    try {
        Form2 = new TForm2();
    } catch (...) {
        Form2 = nullptr;
        throw;
    }
}

void DestroyWindows() {
    // Newest first: the help window, the tool windows, then the trainer window.
    delete Form2;
    Form2 = nullptr;
    delete Tools;
    Tools = nullptr;
    delete Form1;
    Form1 = nullptr;
}

int RunApplication() {
    QObject::connect(Form1, &TForm1::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    Form1->show();
    Form1->activateWindow();
    QApplication::exec();
    DestroyWindows();
    return 0;
}

int StartKorvel(int argc, char** argv, const std::function<void()>& windowsCreated) {
    // Before the application object, which needs a display: --help needs none.
    if (const std::optional<int> status = AnswerCommandLine(argc, argv)) return *status;
    QApplication application(argc, argv);
    // The trainer's engine runs in this thread; a platform plugin or driver
    // loaded above may have changed its floating-point environment.
    const ExactFloatEnvironment exact;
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
