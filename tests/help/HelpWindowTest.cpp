// The help window driven as a person drives it: shown by the Help item
// (which only sets it visible), clicked, typed into, resized and closed.
#include "help/about.h"
#include "help/Texts.h"
#include "widgets/Shape.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvel {
namespace {

// Counts the show and hide events a widget gets, in order.
class VisibilityLog : public QObject {
public:
    // The log is no child of the widget and may sit on the stack: Qt drops a destroyed filter
    // object by itself, so the log can go out of scope before the widget does.
    explicit VisibilityLog(QWidget* widget) { widget->installEventFilter(this); }
    std::string events;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) events += "S";
        if (event->type() == QEvent::Hide) events += "H";
        // Returning false passes the event on to the widget; true would swallow it, and watching
        // would change what is watched.
        return false;
    }
};

class HelpWindowTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each one starts with a form that was
    // never shown, and no page, place or typed text carries over.
    void SetUp() override { form = std::make_unique<TForm2>(); }

    // What the trainer window's Help item does.
    void Help() { form->setVisible(true); }

    // It returns void because the fatal ASSERT macros need that. A failed one leaves just this
    // helper, not the test that called it.
    void ShowAndWait() {
        Help();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Null until the native window exists, so call it after ShowAndWait. Mouse events sent here,
    // not to a widget, go through Qt's own search for the widget under the pointer.
    QWindow* Window() { return form->windowHandle(); }
    // The form is a top-level window, so its coordinates are also those of the QWindow the mouse
    // events are sent to.
    QPoint OnWindow(QWidget* widget, QPoint pos) { return widget->mapTo(form.get(), pos); }
    QScrollArea* ScrollArea() { return form->findChild<QScrollArea*>(); }

    std::unique_ptr<TForm2> form;
};

TEST_F(HelpWindowTest, StartsHiddenAndTheFirstHelpShowsItInPlaceOnTheAboutPage) {
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->windowType(), Qt::Tool);
    EXPECT_EQ(form->windowTitle(), "Help");
    EXPECT_FALSE(form->testAttribute(Qt::WA_DeleteOnClose));

    ShowAndWait();
    // No window manager here, so the frame adds nothing to the client.
    EXPECT_EQ(form->frameGeometry(), QRect(285, 115, 698, 488));
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet1);
    EXPECT_FALSE(form->Label1->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The focus belongs to the tab bar inside the page control, so the keyboard starts on the tabs
    // and not in one of the text boxes.
    EXPECT_EQ(QApplication::focusWidget(), form->PageControl1->findChild<QTabBar*>());
}

TEST_F(HelpWindowTest, HelpWhileShownChangesNothingEvenUnderTheTrainerWindow) {
    QWidget trainer;
    trainer.setGeometry(100, 100, 900, 600);
    trainer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trainer));
    ShowAndWait();
    form->PageControl1->setCurrentWidget(form->TabSheet3);
    // This rectangle lies wholly within the trainer's (300 to 800 of 100 to 1000 across, 130 to
    // 530 of 100 to 700 down), so the raised trainer covers all of the help window. The page and
    // the size also differ from the initial ones, so a reset by Help would be noticed.
    form->setGeometry(300, 130, 500, 400);

    trainer.activateWindow();
    trainer.raise();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&trainer));
    const QRect before = form->geometry();
    // Installed only now, so the first showing is not counted and the log has to stay empty. A
    // hide followed by a show would leave the window visible, yet appear here as "HS".
    VisibilityLog log(form.get());

    Help();
    QApplication::processEvents();

    EXPECT_EQ(log.events, "");
    EXPECT_EQ(QApplication::activeWindow(), &trainer);
    EXPECT_EQ(form->geometry(), before);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet3);
}

TEST_F(HelpWindowTest, ClosingHidesAndTheNextHelpBringsBackPlacePageScrollingAndTypedText) {
    ShowAndWait();
    form->setGeometry(320, 140, 600, 420);

    // Scroll every view part way, each while its page is shown, as a
    // reader would.
    std::vector<std::pair<QTextEdit*, int>> scrolled;
    for (QTextEdit* view : {form->RichEdit1, form->RichEdit2, form->RichEdit3}) {
        // These views sit directly on their tab sheets, so the parent is the page to select. A
        // page must be current for its view to be laid out and its scroll bar to have a real
        // range.
        form->PageControl1->setCurrentWidget(view->parentWidget());
        QApplication::processEvents();
        QScrollBar* bar = view->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the text fits; nothing to scroll";
        // Two fifths of the way down is neither end, so both a jump back to the top and a jump to
        // the bottom would be caught. Multiplying first matters in whole numbers: with a maximum
        // of 100 this gives 40, while 2 / 5 on its own would be 0.
        bar->setValue(bar->maximum() * 2 / 5);
        scrolled.emplace_back(view, bar->value());
    }
    form->PageControl1->setCurrentWidget(form->TabSheet1);
    form->Memo2->setFocus();
    form->Memo2->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Memo2, " Typed here.");
    const QString typed = form->Memo2->toPlainText();
    ASSERT_TRUE(typed.endsWith("Typed here."));
    // Leaves a page other than the first one open, since falling back to the first page on
    // reopening could not be told apart otherwise.
    form->PageControl1->setCurrentWidget(form->TabSheet4);
    const QRect place = form->geometry();

    // Becomes null if closing destroys the form, which the unique_ptr would not notice.
    QPointer<TForm2> alive(form.get());
    EXPECT_TRUE(form->close());
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_FALSE(form->isVisible());

    ShowAndWait();
    EXPECT_EQ(form->geometry(), place);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheet4);
    EXPECT_EQ(form->Memo2->toPlainText(), typed);
    for (const auto& [view, value] : scrolled) {
        EXPECT_EQ(view->verticalScrollBar()->value(), value) << view->objectName().toStdString();
    }
}

// Where the press lands on the shape, and where the pointer is at the
// release: on the shape, elsewhere in the window, or off the window.
enum class ReleaseAt { Shape, Window, OffWindow };

struct ShapeClick {
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    // In the shape's own coordinates; the test maps it to the window before pressing.
    QPoint press;  // in the shape
    ReleaseAt release;
};

// Names the case in test names instead of dumping its bytes.
void PrintTo(const ShapeClick& click, std::ostream* out) { *out << click.name; }

class ShapeClickTest : public HelpWindowTest, public ::testing::WithParamInterface<ShapeClick> {};

TEST_P(ShapeClickTest, PressShowsTheLabelAndTheReleaseHidesIt) {
    const ShapeClick& c = GetParam();
    ShowAndWait();
    const QPoint press = OnWindow(form->Shape1, c.press);
    // The corners lie outside the drawn ellipse, yet belong to the shape.
    ASSERT_EQ(form->childAt(press), form->Shape1);

    // Qt sends moves and the release to the widget that took the press for as long as the button
    // is held. That is how the shape still hears of a release elsewhere, and why press and release
    // must both go through the window.
    QTest::mousePress(Window(), c.button, c.modifiers, press);
    EXPECT_TRUE(form->Label1->isVisible());
    EXPECT_EQ(form->Label1->text(), "Easter Egg!  ;>");

    QPoint release = press;
    if (c.release == ReleaseAt::Window) release = OnWindow(form->GroupBox2, QPoint(20, 60));
    // Right of the window and above it: at a width of 698 this is the point (848, -80).
    if (c.release == ReleaseAt::OffWindow) release = QPoint(form->width() + 150, -80);
    QTest::mouseMove(Window(), release);
    EXPECT_TRUE(form->Label1->isVisible()) << "moving with the button held keeps it";
    QTest::mouseRelease(Window(), c.button, c.modifiers, release);
    EXPECT_FALSE(form->Label1->isVisible());
}

// All cases share the same expectations: neither the button, the modifiers, the spot on the shape
// nor the place of the release may make a difference.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ShapeClickTest,
    ::testing::Values(
        ShapeClick{"LeftInTopLeftCornerReleasedThere", Qt::LeftButton, {}, {1, 1}, ReleaseAt::Shape},
        ShapeClick{"LeftInTopLeftCornerReleasedOffTheShape", Qt::LeftButton, {}, {1, 1}, ReleaseAt::Window},
        ShapeClick{"LeftInBottomRightCornerReleasedOffTheWindow", Qt::LeftButton, {}, {319, 207}, ReleaseAt::OffWindow},
        ShapeClick{"LeftWithShiftAndControlAtTheCentre",
                   Qt::LeftButton,
                   Qt::ShiftModifier | Qt::ControlModifier,
                   {160, 104},
                   ReleaseAt::Shape},
        ShapeClick{"RightAtTheCentre", Qt::RightButton, {}, {160, 104}, ReleaseAt::Shape},
        ShapeClick{"RightInTopRightCornerReleasedOffTheWindow", Qt::RightButton, {}, {319, 2}, ReleaseAt::OffWindow},
        ShapeClick{"MiddleInBottomLeftCornerReleasedOffTheShape", Qt::MiddleButton, {}, {2, 207}, ReleaseAt::Window}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelpWindowTest, DoubleClickShowsTheLabelAtEachPressAndHidesItAtEachRelease) {
    ShowAndWait();
    VisibilityLog log(form->Label1);
    // Sends press, release, press, release. Qt delivers the second press to a widget as a
    // double-click event, so a shape that handled only plain presses would log "SH" and miss the
    // second pair.
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, OnWindow(form->Shape1, {1, 1}));
    EXPECT_EQ(log.events, "SHSH");
}

TEST_F(HelpWindowTest, TheShownLabelLiesInsideTheEllipse) {
    ShowAndWait();
    // Calls the handler directly, without a release, so the label stays up while it is measured.
    form->Shape1MouseDown();
    const QRectF shape = form->Shape1->geometry();
    const QRect label = form->Label1->geometry();
    const QPointF centre = shape.center();
    const double a = shape.width() / 2;
    const double b = shape.height() / 2;
    // An ellipse is convex, so four corners inside it put the whole label inside. Offsets from the
    // centre are scaled by the half axes, and a sum of squares below 1 is inside: with half axes
    // of 160 and 104, a corner 80 across and 52 down gives 0.25 + 0.25 = 0.5. Both geometries are
    // relative to a parent, so label and shape must share one.
    for (QPoint corner : {label.topLeft(), label.topRight(), label.bottomLeft(), label.bottomRight()}) {
        const double dx = (corner.x() - centre.x()) / a;
        const double dy = (corner.y() - centre.y()) / b;
        EXPECT_LT(dx * dx + dy * dy, 1.0) << corner.x() << "," << corner.y();
    }
    // It sizes itself to its caption, which must not be cut off.
    EXPECT_GE(label.width(), form->Label1->fontMetrics().horizontalAdvance(form->Label1->text()));
}

struct TypingCase {
    const char* name;
    // A function and not a pointer, because the cases are built before a form exists; each test
    // passes in its own.
    std::function<QWidget*(TForm2&)> box;
    bool editable;
};

// Names the case in test names instead of dumping its bytes.
void PrintTo(const TypingCase& typing, std::ostream* out) { *out << typing.name; }

class TypingTest : public HelpWindowTest, public ::testing::WithParamInterface<TypingCase> {};

// The two kinds of box have no common base class offering toPlainText, so each is tried by cast.
// The box must be one of the two, as the second cast is not checked.
QString TextOf(QWidget* box) {
    if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) return memo->toPlainText();
    return qobject_cast<QTextEdit*>(box)->toPlainText();
}

TEST_P(TypingTest, OnlyTheInnerWorkingsBoxTakesTyping) {
    const TypingCase& c = GetParam();
    ShowAndWait();
    QWidget* box = c.box(*form);
    // A box in GroupBox2 has the group as its parent, not a page, so its page is named outright.
    // Without the right page current the box would be hidden and could not take the focus.
    QWidget* page = box->parentWidget() == form->GroupBox2 ? form->TabSheet1 : box->parentWidget();
    form->PageControl1->setCurrentWidget(page);
    box->setFocus();
    QApplication::clipboard()->setText("pasted");
    const QString before = TextOf(box);

    QTest::keyClicks(box, "abc");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Select all and cut empty an editable box whatever the earlier keys and the caret's place
    // left in it, so exactly "z" must remain. A box that took the Tab as text would end with "z"
    // and a tab character.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClicks(box, "z");
    QTest::keyClick(box, Qt::Key_Tab);  // moves on; types nothing

    if (c.editable) {
        EXPECT_EQ(TextOf(box), "z");
    } else {
        EXPECT_EQ(TextOf(box), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, TypingTest,
    ::testing::Values(TypingCase{"Credits", [](TForm2& f) -> QWidget* { return f.Memo1; }, false},
                      TypingCase{"InnerWorkings", [](TForm2& f) -> QWidget* { return f.Memo2; }, true},
                      TypingCase{"FeedForward", [](TForm2& f) -> QWidget* { return f.RichEdit1; }, false},
                      TypingCase{"BackProp", [](TForm2& f) -> QWidget* { return f.RichEdit2; }, false},
                      TypingCase{"Introduction", [](TForm2& f) -> QWidget* { return f.RichEdit3; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The window is never shown here: the texts must be in place once the boxes are reached through
// the form's members. The block count is compared as well, so that empty lines at the end of a
// text count too.
TEST_F(HelpWindowTest, EveryBoxShowsItsWholeText) {
    struct Shown {
        const char* name;
        QString text;
        int blocks;
        HelpText stored;
    };
    const Shown boxes[] = {
        {"Memo1", form->Memo1->toPlainText(), form->Memo1->blockCount(), HelpText::Credits},
        {"Memo2", form->Memo2->toPlainText(), form->Memo2->blockCount(), HelpText::InnerWorkings},
        {"RichEdit1", form->RichEdit1->toPlainText(), form->RichEdit1->document()->blockCount(), HelpText::FeedForward},
        {"RichEdit2", form->RichEdit2->toPlainText(), form->RichEdit2->document()->blockCount(), HelpText::BackProp},
        {"RichEdit3", form->RichEdit3->toPlainText(), form->RichEdit3->document()->blockCount(),
         HelpText::Introduction},
    };
    for (const Shown& box : boxes) {
        const QStringList lines = HelpTextLines(box.stored);
        EXPECT_EQ(box.blocks, lines.size()) << box.name;
        EXPECT_EQ(box.text, lines.join('\n')) << box.name;
    }
}

// The program only shows the window: nothing reaches a page's control
// before. Read through the window's children, which fill nothing by
// themselves, every page is complete once it is shown.
TEST_F(HelpWindowTest, ShowingTheWindowFillsEveryPage) {
    Help();
    QStringList shown;
    // QTextEdit and QPlainTextEdit do not derive from each other, so it takes two searches to find
    // all the boxes.
    for (const QTextEdit* view : form->findChildren<QTextEdit*>()) shown << view->toPlainText();
    for (const QPlainTextEdit* memo : form->findChildren<QPlainTextEdit*>()) shown << memo->toPlainText();
    QStringList stored;
    for (const HelpText text : {HelpText::Credits, HelpText::InnerWorkings, HelpText::FeedForward, HelpText::BackProp,
                                HelpText::Introduction}) {
        stored << HelpTextLines(text).join('\n');
    }
    // The children come in no agreed order, so both lists are sorted. Equal lists also rule out a
    // missing box, an extra one, or one text shown twice.
    shown.sort();
    stored.sort();
    EXPECT_EQ(shown, stored);

    const QList<QLabel*> labels = form->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    // pixelSize gives -1 for a font set in points, so this also checks that the size is set in
    // pixels.
    EXPECT_EQ(labels.front()->font().pixelSize(), 32);
    EXPECT_EQ(labels.front()->size(), labels.front()->sizeHint());
}

struct WindowSize {
    const char* name;
    QSize size;
    bool horizontalBar;
    bool verticalBar;
};

// Names the case in test names instead of dumping its bytes.
void PrintTo(const WindowSize& size, std::ostream* out) { *out << size.name; }

class ResizeTest : public HelpWindowTest, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(ResizeTest, ThePageControlStaysAndScrollBarsShowWhenItDoesNotFit) {
    const WindowSize& c = GetParam();
    ShowAndWait();
    // Relative to the parent and not to the window, so scrolling does not alter it, while a layout
    // that stretched the control would.
    const QRect onPage = form->PageControl1->geometry();
    form->resize(c.size);
    QApplication::processEvents();

    EXPECT_EQ(form->PageControl1->geometry(), onPage);
    EXPECT_EQ(onPage, QRect(16, 16, 657, 425));
    EXPECT_EQ(ScrollArea()->horizontalScrollBar()->isVisible(), c.horizontalBar);
    EXPECT_EQ(ScrollArea()->verticalScrollBar()->isVisible(), c.verticalBar);
}

// The page control ends at 16 + 657 = 673 across and 16 + 425 = 441 down, so JustFits is the
// smallest size without bars. A bar takes room from the other direction: Lower leaves 698 - 673 =
// 25 pixels for the vertical bar, and Narrower 488 - 441 = 47 for the horizontal one. A style with
// thicker bars would bring up the second bar too.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(WindowSize{"AsCreated", {698, 488}, false, false},
                                           WindowSize{"Larger", {1000, 700}, false, false},
                                           WindowSize{"JustFits", {673, 441}, false, false},
                                           WindowSize{"Narrower", {600, 488}, true, false},
                                           WindowSize{"Lower", {698, 400}, false, true},
                                           WindowSize{"Smaller", {400, 300}, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HelpWindowTest, ScrollingDoesNotMoveTheWindowOrResizeThePageControl) {
    ShowAndWait();
    form->resize(400, 300);
    QApplication::processEvents();
    ScrollArea()->horizontalScrollBar()->setValue(ScrollArea()->horizontalScrollBar()->maximum());
    ScrollArea()->verticalScrollBar()->setValue(ScrollArea()->verticalScrollBar()->maximum());
    // Scrolled to the far corner, the page control's far corner is in view.
    const QPoint farCorner = form->PageControl1->mapTo(form.get(), form->PageControl1->rect().bottomRight());
    // The corner is in form coordinates and the viewport's geometry in those of the scroll area,
    // so the check counts on the scroll area starting at the form's top left corner.
    EXPECT_TRUE(ScrollArea()->viewport()->geometry().contains(farCorner));
    EXPECT_EQ(form->PageControl1->size(), QSize(657, 425));
}

// Qt quits when the last visible primary window closes, and by default tool windows do not count.
// The help window's Tool type is therefore what keeps it from holding the program open.
TEST_F(HelpWindowTest, ClosingTheTrainerWindowWhileHelpIsShownEndsTheProgram) {
    QWidget trainer;
    trainer.resize(400, 300);
    trainer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trainer));
    ShowAndWait();

    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Ends the loop with 1 after five seconds, so a program that does not quit fails the test
    // instead of hanging it.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::exit(1);
    });
    watchdog.start(5000);
    // The zero timer fires only once exec runs its loop. Closing the trainer before that would ask
    // for the quit when there is no loop to end.
    QTimer::singleShot(0, &trainer, [&] { trainer.close(); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

}  // namespace
}  // namespace korvel
