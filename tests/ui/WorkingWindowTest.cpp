// The Working window beside the trainer, driven as a person does, and the
// slow training run. What the window shows is compared with the renderer's
// text of the same command run again on a copy of the record.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>

#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "tests/ui/WindowDriver.h"
#include "ui/FieldEdit.h"
#include "text/FieldNumber.h"
#include "text/TraceText.h"
#include "ui/Unit1.h"
#include "ui/Working.h"
#include "widgets/PerformanceGraph.h"

namespace korvel {
namespace {

using testing::Click;
using testing::ErrorCapture;
using testing::PressKey;
using testing::SilentListener;
using testing::TypeInto;

using Clock = std::chrono::steady_clock;

std::string Rendered(NetworkCommand command, const Trace& trace) {
    return TraceText({TracedCommand{command, 0, &trace}});
}

// Field by field and bit by bit: a NaN equals itself, -0 differs from 0.
void ExpectSameRecord(const NetworkState& expected, const NetworkState& actual) {
    for (const NetworkField& f : kNetworkFields) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(expected.*f.field), std::bit_cast<std::uint32_t>(actual.*f.field))
            << f.name;
    }
}

// Torn down with the Working window still open in most tests.
class WorkingWindow : public testing::ShownTrainer {
protected:
    TWorkingForm* Open() {
        form->Working1->trigger();
        TWorkingForm* working = tools->Working();
        EXPECT_NE(working, nullptr);
        EXPECT_TRUE(working != nullptr && working->isVisible());
        return working;
    }

    // As a click on the trainer would, under a window manager.
    void BackToTrainer() {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); }, 1000));
    }

    std::string Shown() const { return tools->Working()->Text().toStdString(); }
};

TEST_F(WorkingWindow, ViewMenuHasWorkingAndSlowTrainingAboveTheTrainingSet) {
    const QList<QAction*> items = form->View1->actions();
    const qsizetype working = items.indexOf(form->Working1);
    const qsizetype slow = items.indexOf(form->SlowTraining1);
    const qsizetype sets = items.indexOf(form->TrainingSet1->menuAction());
    ASSERT_GE(working, 0);
    EXPECT_LT(working, slow);
    EXPECT_LT(slow, sets);
    EXPECT_EQ(form->Working1->text(), QStringLiteral("&Working"));
    EXPECT_EQ(form->SlowTraining1->text(), QStringLiteral("S&low Training"));
    EXPECT_TRUE(form->SlowTraining1->isCheckable());
    EXPECT_FALSE(form->SlowTraining1->isChecked());  // off at every start
    EXPECT_EQ(tools->Working(), nullptr);            // made when first asked for
}

TEST_F(WorkingWindow, ShortcutClashesWithNoOtherKeyOfTheWindowNorAnyStandardKey) {
    const QKeySequence key = form->Working1->shortcut();
    ASSERT_FALSE(key.isEmpty());
    for (const QAction* other : form->findChildren<QAction*>()) {
        if (other != form->Working1) {
            EXPECT_NE(other->shortcut(), key) << other->objectName().toStdString();
        }
    }
    const QMetaEnum standard = QMetaEnum::fromType<QKeySequence::StandardKey>();
    for (int i = 0; i < standard.keyCount(); ++i) {
        const auto which = static_cast<QKeySequence::StandardKey>(standard.value(i));
        EXPECT_FALSE(QKeySequence::keyBindings(which).contains(key)) << standard.key(i);
    }

    PressKey(form.get(), Qt::Key_F9);
    ASSERT_NE(tools->Working(), nullptr);
    EXPECT_TRUE(tools->Working()->isVisible());
}

TEST_F(WorkingWindow, IsAToolWindowThatComesBackWhereItWasLeft) {
    TWorkingForm* working = Open();
    EXPECT_EQ(working->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(working->testAttribute(Qt::WA_QuitOnClose));
    working->move(40, 30);
    const QPoint place = working->pos();
    working->close();
    EXPECT_FALSE(working->isVisible());
    Open();
    EXPECT_EQ(working->pos(), place);
    EXPECT_EQ(tools->Working(), working);
}

TEST_F(WorkingWindow, ShowsEachCommandsTraceAfterItRuns) {
    TWorkingForm* working = Open();
    EXPECT_FALSE(working->CopyButton->isEnabled());  // nothing to copy yet
    struct Case {
        NetworkCommand name;
        QPushButton* button;
        std::function<void(NetworkState&, Trace&)> run;
    };
    const Case cases[] = {
        {NetworkCommand::Forward, form->Forward, [](NetworkState& n, Trace& t) { FeedForward(n, t); }},
        {NetworkCommand::BackProp, form->Back, [](NetworkState& n, Trace& t) { BackProp(n, t); }},
        {NetworkCommand::Cycle, form->Cycle,
         [](NetworkState& n, Trace& t) {
             Cycle(
                 n, [](int) {}, t);
         }},
    };
    Network.Input1 = 1.0f;
    Network.ExpectedOutput = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CommandWord(c.name)));
        NetworkState copy = Network;
        Trace expected;
        c.run(copy, expected);
        Click(c.button);
        EXPECT_EQ(Shown(), Rendered(c.name, expected));
        ExpectSameRecord(copy, Network);
    }
    EXPECT_TRUE(working->CopyButton->isEnabled());
}

TEST_F(WorkingWindow, FollowsTheTrainerAndCatchesUpWhenOpenedAgain) {
    TWorkingForm* working = Open();
    BackToTrainer();
    Network.Input1 = 1.0f;  // so that Weight1 counts
    Click(form->Forward);
    const std::string first = Shown();

    // Forward, edit a weight, Forward again: the second pass.
    TypeInto(form->W13, QStringLiteral("0.5"));
    NetworkState copy = Network;
    copy.Weight1 = 0.5f;
    Trace second;
    FeedForward(copy, second);
    Click(form->Forward);
    EXPECT_EQ(Shown(), Rendered(NetworkCommand::Forward, second));
    EXPECT_NE(Shown(), first);

    // Commands while it is closed are shown once it is opened.
    working->close();
    copy = Network;
    Trace back;
    BackProp(copy, back);
    Click(form->Back);
    Open();
    EXPECT_EQ(Shown(), Rendered(NetworkCommand::BackProp, back));
}

TEST_F(WorkingWindow, ACommandThatRaisesShowsTheTraceUpToTheFailingStoreAndTheError) {
    ErrorCapture errors;
    Open();
    BackToTrainer();
    TypeInto(form->LearningRateEB, QStringLiteral("1e30"));
    NetworkState copy = Network;
    copy.LearningRate = 1e30f;
    Trace expected;
    EXPECT_ANY_THROW(Cycle(
        copy, [](int) {}, expected));
    ASSERT_TRUE(expected.Failed());

    Click(form->Cycle);
    ASSERT_EQ(errors.Texts(), std::vector<QString>{QStringLiteral("Floating point overflow.")});  // the box, as ever
    EXPECT_EQ(Shown(), Rendered(NetworkCommand::Cycle, expected));
    EXPECT_NE(Shown().find("Cycle stopped: Floating point overflow."), std::string::npos) << Shown();
    // The trace's own message is not repeated.
    EXPECT_EQ(Shown().find("Stopped:"), std::string::npos);
}

TEST(WorkingText, AddsAnErrorNotOfAStoreAfterTheTraceInTheTextAndTheWorksheet) {
    LastCommand last;
    last.Begin(NetworkCommand::Train, "XOR", true);
    NetworkState net;
    FeedForward(net, last.trace);
    last.error = QStringLiteral("Range check error");
    const std::vector<TracedCommand> commands{TracedCommand{NetworkCommand::Train, 0, &last.trace}};
    EXPECT_EQ(WorkingText(last), Rendered(NetworkCommand::Train, last.trace) + "\nStopped: Range check error.\n");
    EXPECT_EQ(WorkingFile(last, false), TraceMarkdown(commands) + "\n**Stopped: Range check error.**\n");
    EXPECT_EQ(WorkingFile(last, true), TraceCsv(commands));
}

TEST(WorksheetFileOf, TheFormatComesFromTheNamesSuffixInAnyCase) {
    const struct {
        const char* name;
        WorksheetFormat format;
    } cases[] = {
        {"sheet.pdf", WorksheetFormat::Pdf},           {"sheet.PDF", WorksheetFormat::Pdf},
        {"sheet.html", WorksheetFormat::Html},         {"Sheet.Html", WorksheetFormat::Html},
        {"sheet.md", WorksheetFormat::Markdown},       {"sheet.htm", WorksheetFormat::Markdown},
        {"sheet", WorksheetFormat::Markdown},          {"html", WorksheetFormat::Markdown},
        {"dir.html/sheet", WorksheetFormat::Markdown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorksheetFormatOfName(QString::fromLatin1(c.name)), c.format) << c.name;
    }
}

// An error that ended the command after its stores (here one the graph
// raised) is the sheet's stop line, said once; one of the trace's own
// stores is the trace's to say.
TEST(WorksheetFileOf, AnErrorOutsideTheTraceIsTheSheetsStopLine) {
    LastCommand last;
    last.Begin(NetworkCommand::Cycle, "XOR", true);
    NetworkState net;
    korvel::Cycle(
        net, [](int) {}, last.trace);
    last.error = QStringLiteral("Range check error");
    const WorksheetChoices choices{{BlankGroup::Outputs}, false};
    const std::string sheet = WorksheetFileOf(last, NetworkState{}, choices, WorksheetFormat::Markdown);
    EXPECT_NE(sheet.find("**Cycle stopped: Range check error.**"), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("error.."), std::string::npos) << sheet;
    last.error.clear();
    EXPECT_EQ(WorksheetFileOf(last, NetworkState{}, choices, WorksheetFormat::Markdown).find("stopped"),
              std::string::npos);
}

TEST_F(WorkingWindow, TrainingRunIsTracedOnlyWhileTheWindowIsOpen) {
    // Closed: the bare run, and the window says it has nothing of it.
    Network = NetworkState{};
    RandomGenerator.Seed(11);
    NetworkState bare = Network;
    Random bareRandom;
    bareRandom.Seed(11);
    SilentListener none;
    TrainRows(bare, bareRandom, none, XorPatterns);
    Click(form->DoIt);
    ExpectSameRecord(bare, Network);
    Open();
    EXPECT_NE(Shown().find("not recorded"), std::string::npos) << Shown();
    EXPECT_FALSE(tools->Working()->SaveButton->isEnabled());

    // Open: its last sample, and the same results as without a trace.
    NetworkState copy = Network;
    Random random;
    random.Seed(12);
    RandomGenerator.Seed(12);
    Trace expected;
    TrainRows(copy, random, none, XorPatterns, expected);
    Click(form->DoIt);
    EXPECT_EQ(Shown(), Rendered(NetworkCommand::Train, expected));
    ExpectSameRecord(copy, Network);
}

TEST_F(WorkingWindow, CopyPutsTheWholeTraceOnTheClipboard) {
    TWorkingForm* working = Open();
    NetworkState copy = Network;
    Trace expected;
    BackProp(copy, expected);
    Click(form->Back);
    QApplication::clipboard()->clear();
    Click(working->CopyButton);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Rendered(NetworkCommand::BackProp, expected));
}

TEST_F(WorkingWindow, SaveWritesMarkdownOrCsvByTheNamesSuffix) {
    ErrorCapture errors;
    QTemporaryDir dir;
    TWorkingForm* working = Open();
    NetworkState copy = Network;
    Trace expected;
    Cycle(
        copy, [](int) {}, expected);
    Click(form->Cycle);
    const std::vector<TracedCommand> commands{TracedCommand{NetworkCommand::Cycle, 0, &expected}};

    struct Case {
        const char* file;
        std::string content;
    };
    const Case cases[] = {
        {"cycle.md", TraceMarkdown(commands)},
        {"cycle.csv", TraceCsv(commands)},
        {"CYCLE.CSV", TraceCsv(commands)},
        {"cycle.txt", TraceMarkdown(commands)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        working->SetFileChooser([path](QWidget*) { return path; });
        Click(working->SaveButton);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), c.content);
    }
    EXPECT_TRUE(errors.errors.empty());
    // The one command shown is the first run, as korvel-lab counts runs.
    const std::string csv = TraceCsv(commands);
    EXPECT_EQ(csv.substr(csv.find('\n') + 1, 9), "cycle,1,1") << csv.substr(0, 200);

    // Cancelled: nothing written, nothing said.
    working->SetFileChooser([](QWidget*) { return QString(); });
    Click(working->SaveButton);
    EXPECT_TRUE(errors.errors.empty());

    // A failed save is reported as the configuration's is: the name and the reason.
    const QString missing = dir.filePath(QStringLiteral("no such folder/cycle.md"));
    working->SetFileChooser([missing](QWidget*) { return missing; });
    Click(working->SaveButton);
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_TRUE(errors.errors[0].text.startsWith(QStringLiteral("Cannot save working to '") + missing + "': "))
        << errors.errors[0].text.toStdString();
    EXPECT_TRUE(errors.errors[0].text.endsWith(u'.'));
}

// Answers the window's own file dialog as a person would: picks the type,
// types the name and saves, and says Yes when asked whether to replace a file
// that is already there. The question is looked for a bounded number of times.
void AnswerSaveDialog(const QString& name, const QString& filter) {
    QTimer::singleShot(0, [name, filter] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectNameFilter(filter);
        dialog->selectFile(name);
        // Owned by the application: a test that ends before the last tick
        // leaves no timer behind for the leak checker.
        auto* question = new QTimer(QApplication::instance());
        question->setInterval(10);
        QObject::connect(question, &QTimer::timeout, [question, ticks = 0]() mutable {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box->button(QMessageBox::Yes)->click();
            }
            if (++ticks == 200) question->deleteLater();
        });
        question->start();
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

TEST_F(WorkingWindow, SaveAddsTheSuffixOnlyToANewNameWithoutOne) {
    ErrorCapture errors;
    QTemporaryDir dir;
    TWorkingForm* working = Open();
    Click(form->Forward);
    working->SetFileChooser({});  // the window's own dialog
    const LastCommand& last = form->LastTraced();
    const QString markdown = QStringLiteral("Markdown (*.md)");
    const QString csv = QStringLiteral("CSV (*.csv)");

    // A name that is there already (a file as a device such as /dev/full)
    // is written as typed, never beside it with ".md".
    const QString notes = dir.filePath(QStringLiteral("notes"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    struct Case {
        QString typed;
        const QString& filter;
        QString written;
        bool csv;
    };
    const Case cases[] = {
        {notes, markdown, notes, false},
        {dir.filePath(QStringLiteral("fresh")), markdown, dir.filePath(QStringLiteral("fresh.md")), false},
        {dir.filePath(QStringLiteral("sheet")), csv, dir.filePath(QStringLiteral("sheet.csv")), true},
        {dir.filePath(QStringLiteral("kept.txt")), csv, dir.filePath(QStringLiteral("kept.txt")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        AnswerSaveDialog(c.typed, c.filter);
        Click(working->SaveButton);
        QFile file(c.written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), WorkingFile(last, c.csv));
    }
    EXPECT_FALSE(QFile::exists(notes + QStringLiteral(".md")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fresh"))));
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(WorkingWindow, IsUsedByKeyboardAloneAndReadLineByLine) {
    Click(form->Forward);
    TWorkingForm* working = Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(working));
    EXPECT_TRUE(QTest::qWaitFor([working] { return QApplication::activeWindow() == working; }, 1000));
    QPlainTextEdit* view = working->TraceView;
    EXPECT_EQ(QApplication::focusWidget(), view);

    // Arrows move the caret through the read-only text.
    EXPECT_EQ(view->textCursor().blockNumber(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->textCursor().blockNumber(), 2);
    EXPECT_EQ(Shown(), Rendered(NetworkCommand::Forward, [] {
                  NetworkState net;  // the keys changed nothing
                  Trace t;
                  FeedForward(net, t);
                  return t;
              }()));

    // Every line reaches a screen reader as a line of its own.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(reader->textInterface(), nullptr);
    EXPECT_TRUE(reader->state().readOnly);
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        int start = 0;
        int end = 0;
        const QString line =
            reader->textInterface()->textAtOffset(block.position(), QAccessible::LineBoundary, &start, &end);
        EXPECT_EQ(line.chopped(line.endsWith(u'\n') ? 1 : 0), block.text());
    }

    // Tab walks Copy, Save..., Save Worksheet..., Exercise, Close, and round
    // to the notation; Escape closes.
    const QWidget* order[] = {working->CopyButton,     working->SaveButton,  working->SaveWorksheetButton,
                              working->ExerciseToggle, working->CloseButton, working->NotationBox};
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(working->isVisible());
}

TEST_F(WorkingWindow, NotationIsChosenByKeyboardAndKeptWhileTheProgramRuns) {
    ErrorCapture errors;
    QTemporaryDir dir;
    TWorkingForm* working = Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(working));
    EXPECT_EQ(working->NotationBox->currentText(), QStringLiteral("Listing"));  // today's, at first
    Network.Input1 = 1.0f;
    Network.ExpectedOutput = 1.0f;
    NetworkState copy = Network;
    Trace cycle;
    Cycle(
        copy, [](int) {}, cycle);
    Click(form->Cycle);
    const auto rendered = [](NetworkCommand command, const Trace& trace, TraceNotation notation) {
        return TraceText({TracedCommand{command, 0, &trace, "XOR", notation}});
    };
    EXPECT_EQ(Shown(), rendered(NetworkCommand::Cycle, cycle, TraceNotation::Listing));

    // Alt+N reaches the choice, Down takes the next: the same step in the textbook's symbols.
    working->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(working));
    PressKey(working, Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), working->NotationBox);
    QTest::keyClick(working->NotationBox, Qt::Key_Down);
    EXPECT_EQ(working->NotationBox->currentText(), QStringLiteral("Textbook"));
    EXPECT_EQ(working->Notation(), TraceNotation::Textbook);
    EXPECT_EQ(Shown(), rendered(NetworkCommand::Cycle, cycle, TraceNotation::Textbook));
    EXPECT_EQ(working->TraceView->toPlainText(), working->Text());
    EXPECT_NE(Shown().find("δ₅ (OutError)"), std::string::npos);
    ExpectSameRecord(copy, Network);  // a view of the record, never a change of it

    // Copy and Save... take the notation shown; the CSV has the textbook's values.
    QApplication::clipboard()->clear();
    Click(working->CopyButton);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), Shown());
    const QString csv = dir.filePath(QStringLiteral("cycle.csv"));
    working->SetFileChooser([csv](QWidget*) { return csv; });
    Click(working->SaveButton);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(),
              TraceCsv({TracedCommand{NetworkCommand::Cycle, 0, &cycle, "XOR", TraceNotation::Textbook}}));

    // Closed, a command run, opened again: still the textbook, with the new command.
    working->close();
    BackToTrainer();
    Trace back;
    BackProp(copy, back);
    Click(form->Back);
    Open();
    EXPECT_EQ(working->NotationBox->currentText(), QStringLiteral("Textbook"));
    EXPECT_EQ(Shown(), rendered(NetworkCommand::BackProp, back, TraceNotation::Textbook));

    // And back to the listing.
    working->SetNotation(TraceNotation::Listing);
    EXPECT_EQ(working->NotationBox->currentText(), QStringLiteral("Listing"));
    EXPECT_EQ(Shown(), rendered(NetworkCommand::BackProp, back, TraceNotation::Listing));
    EXPECT_TRUE(errors.errors.empty());
}

// A fresh window for each run, so the error graphs start alike.
struct RunResult {
    NetworkState record;
    QImage graph;
    Clock::duration took;
};

RunResult TrainInNewWindow(bool slow, Clock::duration duration) {
    TForm1 form;
    testing::ShowAndActivate(&form);
    form.SlowTraining1->setChecked(slow);
    form.SetSlowTrainingDuration(duration);
    Network = NetworkState{};
    RandomGenerator.Seed(5);
    const Clock::time_point start = Clock::now();
    form.DoItClick();
    const Clock::duration took = Clock::now() - start;
    return {Network, form.PerformanceGraph1->grab().toImage(), took};
}

TEST(SlowTraining, GivesTheSameRecordAndErrorGraphAsANormalRunOverTheDurationAsked) {
    using namespace std::chrono_literals;
    const RunResult normal = TrainInNewWindow(false, 10s);  // off: the duration plays no part
    const RunResult slow = TrainInNewWindow(true, 300ms);
    ExpectSameRecord(normal.record, slow.record);
    EXPECT_EQ(normal.graph, slow.graph);
    // The last report waits for the run's start plus the duration. How far
    // past it the run ends is timed in bench/ui/WindowBench, not here.
    EXPECT_GE(slow.took, 300ms);
}

}  // namespace
}  // namespace korvel
