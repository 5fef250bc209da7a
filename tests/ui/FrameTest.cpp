// The frame: the application title, the error box and its guard, the
// decimal separator, and how the two windows start and end.
#include <QAbstractButton>
#include <QLocale>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <stdexcept>

#include "engine/Errors.h"
#include "help/about.h"
#include "text/FieldNumber.h"
#include "ui/Unit1.h"
#include "tests/ui/WindowDriver.h"

namespace korvel {
namespace {

using testing::ErrorCapture;

// The name is what follows the last slash; it is cut at its first dot, the first character is kept
// as it stands and the rest is lowered. "/opt/Net.Demo.exe" gives "Net.Demo.exe", then "Net",
// while "korvel" shows that a small first letter is not raised. A name that begins with its dot
// leaves an empty title.
TEST(ApplicationTitle, IsTheFileNameCutAtTheFirstDotWithTheRestLowered) {
    struct Case {
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        {"/usr/bin/korvel", "korvel"}, {"./korvel", "korvel"},       {"korvel", "korvel"},
        {"NETDEMO.EXE", "Netdemo"},    {"/opt/Net.Demo.exe", "Net"}, {"/home/x/KorVEL-Trainer", "Korvel-trainer"},
        {"/tmp/.hidden", ""},          {"/a.b/plain", "plain"},  // dots in folders do not count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplicationTitleFrom(QString::fromUtf8(c.path)).toStdString(), c.title) << c.path;
    }
}

// Only the last character decides, by its place relative to the period, U+002E. The minus is
// U+002D and the slash U+002F, so "x -" stays and "a/" becomes "a/.": these two rows pin the
// boundary from both sides. An empty message has no last character and gets no period.
TEST(ErrorBoxText, AddsAPeriodOnlyAfterACharacterThatSortsAfterIt) {
    struct Case {
        const char* name;
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"letter", "Floating point overflow", "Floating point overflow."},
        {"already a period", "Cannot open file.", "Cannot open file."},
        {"exclamation mark sorts before", "Oops!", "Oops!"},
        {"closing parenthesis sorts before", "bad (value)", "bad (value)"},
        {"minus sorts before", "x -", "x -"},
        {"slash sorts after", "a/", "a/."},
        {"digit sorts after", "error 42", "error 42."},
        {"quote sorts before", "'abc' is not a valid floating point value'",
         "'abc' is not a valid floating point value'"},
        {"non-ASCII letter", "Fehler ä", "Fehler ä."},
        {"empty stays empty", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorBoxText(QString::fromUtf8(c.message)).toStdString(), c.shown) << c.name;
    }
}

TEST(DecimalSeparator, IsTheLocalesOneCharacterOrElseAPoint) {
    struct Case {
        const char* name;
        QString decimalPoint;
        char32_t separator;
    };
    // Length is counted in characters, not in UTF-16 units. U+1D7CE fills two units in a QString
    // and is still accepted, while ",," also fills two units and falls back to the point; a test
    // on size() alone could not tell them apart.
    const Case cases[] = {
        {"point", QStringLiteral("."), U'.'},
        {"comma", QStringLiteral(","), U','},
        {"arabic separator", QString(QChar(0x066B)), U'\u066B'},
        {"one character outside the basic plane", QString::fromUcs4(U"\U0001D7CE", 1), U'\U0001D7CE'},
        {"none", QString(), U'.'},
        {"two characters", QStringLiteral(",,"), U'.'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SeparatorFrom(c.decimalPoint), c.separator) << c.name;
    }
    EXPECT_EQ(SeparatorFrom(QLocale(QLocale::German).decimalPoint()), U',');
}

TEST(DecimalSeparator, IsReadAgainWhenTheApplicationIsToldTheLocaleChanged) {
    WatchLocaleChanges();
    // A mark that no locale is expected to use, so the comparison below can hold only if the event
    // made the separator be read again.
    SetDecimalSeparator(U'#');
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers before it returns, so the result can be checked without running an event
    // loop.
    QCoreApplication::sendEvent(qApp, &change);
    EXPECT_EQ(DecimalSeparator(), SeparatorFrom(QLocale::system().decimalPoint()));
    // The separator is shared by the whole process; without this, later tests would run with that
    // of the machine's locale.
    SetDecimalSeparator(U'.');
}

TEST(HintTiming, HintsWakeAfterHalfASecondInTheStyleAlreadyInUse) {
    // Read before the call, because afterwards QApplication::style() is the proxy and the style in
    // use is reachable only as its base.
    const QString before = QApplication::style()->name();
    ConfigureHintTiming();
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    const auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name(), before);
}

// Two of the three calls throw and two errors are expected, so the call that ends normally must
// show nothing. The captured texts have already been through the period rule: the overflow message
// gains one, "Disk full!" does not.
TEST(Guarded, ShowsAnEscapingErrorOnceWithTheTitleAsCaption) {
    ErrorCapture capture;
    SetApplicationTitle(QStringLiteral("korvel"));
    bool after = false;
    Guarded([&] {
        throw EOverflow();
        after = true;
    });
    Guarded([] { throw Error("Disk full!"); });
    Guarded([] {});
    ASSERT_EQ(capture.errors.size(), 2u);
    EXPECT_EQ(capture.errors[0].caption, QStringLiteral("korvel"));
    EXPECT_EQ(capture.errors[0].text, QStringLiteral("Floating point overflow."));
    EXPECT_EQ(capture.errors[1].text, QStringLiteral("Disk full!"));
    EXPECT_FALSE(after);
}

TEST(Guarded, ReleasesTheMouseAndAPressedButtonBeforeTheBox) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("press"), &window);
    testing::ShowAndActivate(&window);
    button->setDown(true);
    window.grabMouse();
    // Both flags start as true so that the test also fails if the display function is never
    // called.
    bool grabbedDuringBox = true;
    bool downDuringBox = true;
    // The state is sampled inside the display function, since a look after Guarded returns could
    // not tell whether the release came before the box or after it.
    SetErrorDisplay([&](const QString&, const QString&) {
        grabbedDuringBox = QWidget::mouseGrabber() != nullptr;
        downDuringBox = button->isDown();
    });
    Guarded([] { throw EInvalidOp(); });
    // The display function holds references to locals of this test, so it must be taken away
    // before they go out of scope.
    SetErrorDisplay({});
    EXPECT_FALSE(grabbedDuringBox);
    EXPECT_FALSE(downDuringBox);
}

// The real box: critical icon, one OK button, the title as caption, modal
// for the whole application.
TEST(ErrorBox, IsACriticalBoxWithOneOkButtonAndTheTitle) {
    SetApplicationTitle(QStringLiteral("korvel"));
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    Qt::WindowModality modality = Qt::NonModal;
    // Queued before ShowError, which blocks in the box's own event loop; the timer fires inside
    // that loop and finds the box as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = static_cast<int>(box->buttons().size());
        modality = box->windowModality();
        // The click ends the box's loop and lets ShowError return, so everything is copied out of
        // the box before it.
        box->button(QMessageBox::Ok)->click();
    });
    ShowError(QStringLiteral("Floating point division by zero"));
    EXPECT_EQ(caption, QStringLiteral("korvel"));
    EXPECT_EQ(text, QStringLiteral("Floating point division by zero."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(modality, Qt::ApplicationModal);
}

// Gives each test a new pair of windows through the globals Form1 and Form2. The capture is a
// member, so it exists before SetUp and outlives TearDown, and covers errors raised while windows
// are created or destroyed.
class Application : public ::testing::Test {
protected:
    void SetUp() override {
        CreateWindows();
        ASSERT_NE(Form1, nullptr);
        ASSERT_NE(Form2, nullptr);
    }
    void TearDown() override { DestroyWindows(); }
    ErrorCapture capture;
};

TEST_F(Application, TheHelpWindowExistsHiddenUntilHelpIsChosen) {
    testing::ShowAndActivate(Form1);
    EXPECT_FALSE(Form2->isVisible());
    Form1->Help1->trigger();
    EXPECT_TRUE(Form2->isVisible());
    // Closing the help window only hides it: Form2 stays valid, and the same window is shown again
    // by the second trigger.
    Form2->close();
    EXPECT_FALSE(Form2->isVisible());
    Form1->Help1->trigger();
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_TRUE(capture.errors.empty());
}

// Every way of closing the trainer window ends the loop and takes both
// windows away, also while the help window is shown. (The loop's return value
// is not checked here: RunApplication returns 0 on every path, so such a
// check could never fail.)
TEST(ApplicationEnd, ClosingTheTrainerWindowEndsTheProgram) {
    struct Case {
        const char* name;
        bool helpShown;
        std::function<void()> close;
    };
    // The lambdas read Form1 when they are called, not when the table is built; at that point the
    // windows of the case do not exist yet.
    const Case cases[] = {
        {"File > Exit", false, [] { Form1->Exit1->trigger(); }},
        {"File > Exit with help shown", true, [] { Form1->Exit1->trigger(); }},
        {"close box with help shown", true, [] { Form1->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateWindows();
        // Runs once RunApplication has started its loop, so the closing happens from inside the
        // loop as it would for a user.
        QTimer::singleShot(0, [&] {
            if (c.helpShown) {
                Form1->Help1->trigger();
                EXPECT_TRUE(Form2->isVisible());
            }
            c.close();
        });
        // Guard against a loop that never ends.
        QTimer watchdog;
        // The timer belongs to one pass of the for loop, so it is destroyed with it and cannot
        // fire during the next case.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "loop did not end";
            qApp->quit();
        });
        watchdog.start(10000);
        RunApplication();
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                    std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                                 [](const QWidget* w) { return w->isVisible(); }));
        // No DestroyWindows is called here: RunApplication itself must leave both globals null,
        // and the next case then creates its windows afresh.
        EXPECT_EQ(Form1, nullptr);
        EXPECT_EQ(Form2, nullptr);
    }
}

}  // namespace
}  // namespace korvel
