// View > Network, driven as a person does: it follows the record through
// every command and through a training run, shows the rows as the network
// outputs them and a verdict, is walked with the keyboard, and only reads.
#include "ui/NetworkWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/RowCheck.h"
#include "engine/RunOutcome.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "tests/ui/WindowDriver.h"
#include "text/FieldNumber.h"
#include "text/NumberText.h"
#include "text/Verdict.h"
#include "ui/FieldEdit.h"
#include "ui/ErrorHistoryView.h"
#include "ui/InputSquareView.h"
#include "ui/NetworkView.h"
#include "ui/RowsModel.h"
#include "ui/Unit1.h"

namespace korvel {
namespace {

using testing::Click;
using testing::ErrorCapture;
using testing::PressKey;
using testing::TypeInto;

bool SameBits(const NetworkState& a, const NetworkState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class NetworkWindowTest : public testing::ShownTrainer {
protected:
    void SetUp() override {
        ShownTrainer::SetUp();
        form->Network1->trigger();
        window = tools->Network();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // What the table shows in a cell.
    std::string Cell(int row, int column) const {
        return window->RowsData->index(row, column).data().toString().toStdString();
    }

    ErrorCapture capture;
    NetworkWindow* window = nullptr;
};

// Each time the trainer says the record changed, the window shows it
// already, painted: the weights on the links, the outputs in the table.
// (Painted at every report here; by default no more often than a screen
// shows pictures, while what it says still follows every report.)
TEST_F(NetworkWindowTest, FollowsEveryChangeOfTheRecordAtOnce) {
    window->SetFrameInterval(0);
    PaintCounter paints(window->View);
    int heard = 0;
    int stale = 0;
    int unpainted = 0;
    int paintsBefore = 0;
    QObject::connect(&form->Face(), &TrainerFace::RecordChanged, form.get(), [&] {
        ++heard;
        const NetworkState& net = form->Record();
        const std::vector<RowCheck> check = CheckRows(net, form->CurrentTrainingSet().rows);
        if (window->View->Links()[0]->Value().toStdString() != FormatFieldNumber(net.Weight1) ||
            window->View->Links()[8]->Value().toStdString() != FormatFieldNumber(net.BiasWeight5) ||
            window->View->Nodes()[5]->Value().toStdString() != FormatFieldNumber(NextForward(net).Output5) ||
            Cell(3, 3) != FormatFieldNumber(check[3].output))
            ++stale;
        if (paints.paints == paintsBefore) ++unpainted;
        paintsBefore = paints.paints;
    });

    Click(form->Forward);
    Click(form->Back);
    Click(form->Cycle);
    testing::ShowAndActivate(form.get());  // the Network window took the focus when it opened
    TypeInto(form->W13, QStringLiteral("-2.5"));
    PressKey(form.get(), Qt::Key_Tab);
    EXPECT_EQ(window->View->Links()[0]->Value(), QStringLiteral("-2.5"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("w.kvl"));
    std::ofstream(file.toStdString()) << "Weight6=-1.250000\n";
    form->SetFileChooser([&](QWidget*, FileDialogKind) { return file; });
    form->LoadWeights1->trigger();
    EXPECT_EQ(window->View->Links()[5]->Value(), QStringLiteral("-1.25"));
    EXPECT_EQ(heard, 5);

    Click(form->Forward);  // leaves the field the focus was in, so the run's click commits nothing
    heard = 0;
    RandomGenerator.Seed(11);
    Click(form->DoIt);
    EXPECT_EQ(heard, 248) << "every report of the run, and its end";
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(unpainted, 0) << "the drawing waited for an event loop that does not run";

    // At the screen's pace, fewer pictures; the values still follow every report.
    window->SetFrameInterval(16);
    heard = 0;
    stale = 0;
    const int paintsBeforeRun = paints.paints;
    Click(form->DoIt);
    EXPECT_EQ(heard, 248);
    EXPECT_EQ(stale, 0);
    EXPECT_GE(paints.paints, paintsBeforeRun + 1);
    EXPECT_TRUE(capture.errors.empty());
}

// After BackProp the record's outputs are the last pass's and its weights
// the new ones: a node showing the next pass's net input beside the last
// pass's output broke σ(net) = out (Hidden 3: net 0.2207218, out 0.5552658).
// Every node shows one moment, names it, and its output is the rows table's
// for the same row.
TEST_F(NetworkWindowTest, ANodeShowsNetAndOutFromOneMomentAndAgreesWithTheTable) {
    const auto netAndOut = [&](std::size_t node) {
        const QString hover = window->View->HoverText({PictureItem::Kind::Node, node});
        const qsizetype at = hover.indexOf(QStringLiteral("net input "));
        EXPECT_GE(at, 0) << hover.toStdString();
        const QStringList parts = hover.mid(at + 10).section(u'\n', 0, 0).split(QStringLiteral(", output "));
        EXPECT_EQ(parts.size(), 2) << hover.toStdString();
        EXPECT_TRUE(hover.contains(QStringLiteral("the next Forward"))) << "the moment is named";
        return std::pair{parts.value(0).toStdString(), parts.value(1).toStdString()};
    };
    struct Step {
        const char* name;
        QPushButton* TForm1::*button;
        float input1;
    };
    for (const Step& step : {Step{"BackProp", &TForm1::Back, 0.0f}, Step{"Cycle", &TForm1::Cycle, 1.0f},
                             Step{"BackProp again", &TForm1::Back, 1.0f}}) {
        testing::ShowAndActivate(form.get());  // the Network window took the focus when it opened
        TypeInto(form->IN1, QString::number(step.input1));
        Click(form->Forward);
        Click(form.get()->*step.button);
        for (const std::size_t node : {std::size_t{3}, std::size_t{4}, std::size_t{5}}) {
            const auto [net, out] = netAndOut(node);
            // Within the last digit the texts keep: the two moments differ in the fourth.
            EXPECT_NEAR(sigmoid(static_cast<float>(ParseFieldNumber(net))), ParseFieldNumber(out), 2e-7)
                << step.name << ", node " << node << ": net " << net << ", out " << out;
        }
        // The current row is row 0 (0, 0) or row 1 (1, 0) of XOR.
        EXPECT_EQ(netAndOut(5).second, Cell(step.input1 == 0.0f ? 0 : 1, 3)) << step.name;
    }
}

// The trainer's status line says what the Network window's verdict line
// says, after every command, run and field: with a flat run's advice, gone
// again once a weight is no longer the run's.
TEST_F(NetworkWindowTest, TheTrainersStatusLineIsTheVerdictLine) {
    const auto status = [&] { return form->StatusLine->text(); };
    EXPECT_EQ(status(), QStringLiteral("Not learned: 4 of 4 rows wrong"));
    EXPECT_EQ(status(), window->VerdictText());

    // Random start 4 at the trainer's rate and momentum sits on a plateau.
    NetworkState start;
    Random random;
    RandomizeWeights(start, random, 4);
    form->ApplySurveyCell(start, random, XorSet());
    Click(form->DoIt);
    EXPECT_TRUE(status().startsWith(QStringLiteral("Not learned: "))) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("Flat, on a plateau: the error sum has stayed near ")));
    EXPECT_TRUE(
        status().endsWith(QStringLiteral("Press Train again to go on, or Randomize Weights to start elsewhere.")));
    EXPECT_EQ(status(), window->VerdictText());

    testing::ShowAndActivate(form.get());
    TypeInto(form->W13, QStringLiteral("0.5"));
    PressKey(form.get(), Qt::Key_Tab);
    EXPECT_FALSE(status().contains(QStringLiteral("Flat"))) << "the weights are no longer the run's";
    EXPECT_EQ(status(), window->VerdictText());
    EXPECT_TRUE(capture.errors.empty());
}

// The error history holds each report of the last run and reads as the
// verdict does; the map of the square follows the record.
TEST_F(NetworkWindowTest, TheErrorHistoryAndTheMapFollowTheRun) {
    EXPECT_EQ(window->History->Summary(), QStringLiteral("No training run yet."));
    window->View->repaint();
    ASSERT_GT(window->View->HiddenMapSquare().size, 0) << "the drawing shows the hidden maps";
    const NetworkState start = NextForward(form->Record());
    RandomGenerator.Seed(11);
    Click(form->DoIt);
    ASSERT_EQ(window->History->ErrorSums().size(), 247u);
    EXPECT_EQ(window->History->ErrorSums(), form->RunErrorSums());
    const std::optional<RunVerdict> run = form->LastRunVerdict();
    ASSERT_TRUE(run && run->Outcome == RunOutcome::Converged);
    const std::string summary = window->History->Summary().toStdString();
    EXPECT_NE(summary.find("below 1 from sample " + GroupedNumber(*run->ConvergedAt + 1, ',') + " on"),
              std::string::npos)
        << summary;
    // The pointer's reading at a corner is the forward pass there (the
    // window scrolls the map into view, if it has to).
    window->findChild<QScrollArea*>(QStringLiteral("WindowScroller"))->ensureWidgetVisible(window->Map);
    window->Map->repaint();
    ASSERT_GT(window->Map->Square().size, 0);
    NetworkState atCorner = form->Record();
    atCorner.Input1 = 1.0f;
    atCorner.Input2 = 0.0f;
    FeedForward(atCorner);
    EXPECT_TRUE(window->Map->ReadingAt({1.0, 0.0})
                    .startsWith(QStringLiteral("Input 1 = 1, Input 2 = 0: Output 5 = %1")
                                    .arg(QString::fromStdString(FormatFieldNumber(atCorner.Output5)))));
    // The drawing's hidden maps follow the record too, and read as the map does.
    window->View->repaint();
    const InputSquare& hidden = window->View->HiddenMapSquare();
    EXPECT_NE(hidden.output3, SampleInputSquare(start, hidden.size).output3);
    const NetworkState next = NextForward(form->Record());
    const InputSquare fresh = SampleInputSquare(next, hidden.size);
    EXPECT_EQ(hidden.output3, fresh.output3);
    EXPECT_EQ(hidden.output4, fresh.output4);
    const QRectF map4 = window->View->HiddenMapBounds(4);
    ASSERT_FALSE(map4.isEmpty());
    const QString reading = window->View->HoverTextAt(map4.bottomLeft());
    EXPECT_TRUE(reading.startsWith(QStringLiteral("Hidden 4's map\n"))) << reading.toStdString();
    EXPECT_TRUE(reading.endsWith(window->Map->ReadingAt({0.0, 0.0}))) << reading.toStdString();
    // A new run starts a new history.
    Click(form->DoIt);
    EXPECT_EQ(window->History->ErrorSums().size(), 247u);
}

TEST_F(NetworkWindowTest, TheTableIsFeedForwardOnACopyAndMarksWrongRowsInWords) {
    // The table's sum says what it sums: one pass, not a report's 101 samples.
    EXPECT_EQ(window->RowsData->index(4, 5).data(Qt::ToolTipRole).toString(),
              QStringLiteral("(t − o)² summed over one pass of the training set, one term a row"));
    // At the start every output lies between the thresholds: four rows wrong.
    EXPECT_EQ(window->VerdictText(), QStringLiteral("Not learned: 4 of 4 rows wrong"));
    ASSERT_EQ(window->RowsData->rowCount(), 5);
    EXPECT_EQ(Cell(0, 4), "--  ✗ wrong");
    EXPECT_EQ(Cell(4, 0), "Sum");
    EXPECT_EQ(Cell(4, 4), "4 wrong");

    Network.BiasWeight5 = 50.0f;  // every output 1: the rows that expect 1 are right
    Network.Input1 = 0.25f;
    const NetworkState before = Network;
    form->UpdateDisplay();
    EXPECT_TRUE(SameBits(Network, before)) << "the table changed the record";
    EXPECT_EQ(window->VerdictText(), QStringLiteral("Not learned: 2 of 4 rows wrong"));
    long double sum = 0;
    for (int r = 0; r < 4; ++r) {
        NetworkState copy = before;
        copy.Input1 = XorPatterns[r].Input1;
        copy.Input2 = XorPatterns[r].Input2;
        FeedForward(copy);
        EXPECT_EQ(Cell(r, 3), FormatFieldNumber(copy.Output5)) << r;
        const long double d = (long double)XorPatterns[r].ExpectedOutput - copy.Output5;
        EXPECT_EQ(Cell(r, 5), FormatFieldNumber(static_cast<float>(d * d))) << r;
        sum += static_cast<float>(d * d);
        const bool right = XorPatterns[r].ExpectedOutput == 1.0f;
        EXPECT_EQ(Cell(r, 4), right ? "1" : "1  ✗ wrong") << r;
        EXPECT_EQ(window->RowsData->index(r, 0).data(Qt::BackgroundRole).isValid(), !right) << r;
    }
    EXPECT_EQ(Cell(4, 5), FormatFieldNumber(static_cast<float>(sum)));
}

// A row whose forward pass raises is a wrong row: the table says what it
// raised, the sum is not made, and the verdict counts it.
TEST_F(NetworkWindowTest, ARowThatRaisesIsCountedWrongInTheVerdict) {
    Network.Weight1 = 3e38f;  // 1, 1: the net input of node 3 is beyond a single
    Network.Weight2 = 3e38f;
    Network.BiasWeight5 = -50.0f;  // every other output 0
    form->UseTrainingSet({std::string(kCustomSetName), "Custom", {{0, 0, 0}, {1, 1, 0}}});
    form->UpdateDisplay();
    ASSERT_EQ(window->RowsData->rowCount(), 3);
    EXPECT_EQ(Cell(0, 4), "0");
    EXPECT_EQ(Cell(1, 3), "Floating point overflow");
    EXPECT_EQ(Cell(1, 5), "--");
    EXPECT_EQ(Cell(2, 5), "--") << "no sum of a row that has none";
    EXPECT_EQ(Cell(2, 4), "1 wrong");
    EXPECT_EQ(window->VerdictText(), QStringLiteral("Not learned: 1 of 2 rows wrong"));
    EXPECT_TRUE(capture.errors.empty()) << "the table's error is no error box";
}

// The verdict after a run is the classifier's over the run's own reports,
// and it stays only while the weights are the ones the run left.
TEST_F(NetworkWindowTest, AfterARunTheVerdictSaysWhatTheRunDid) {
    struct Judge : TrainingListener {
        RunClassifier classifier;
        void Report(const TrainingReport& r) override { classifier.Report(r.SampleIndex, r.ErrorSum); }
        void Finished() override {}
    };
    for (const std::uint32_t seed : {1u, 2u, 5u}) {
        Network = NetworkState{};
        form->UpdateDisplay();
        NetworkState reference = Network;
        Random random;
        random.Seed(seed);
        Judge judge;
        TrainXor(reference, random, judge);
        const RunVerdict expected = judge.classifier.Verdict();

        RandomGenerator.Seed(seed);
        Click(form->DoIt);
        ASSERT_TRUE(form->LastRunVerdict());
        EXPECT_EQ(form->LastRunVerdict()->Outcome, expected.Outcome);
        EXPECT_EQ(form->LastRunVerdict()->ConvergedAt, expected.ConvergedAt);
        EXPECT_EQ(window->VerdictText().toStdString(), TrainedVerdictText(JudgeRows(reference, XorPatterns), expected));
    }
    // A Forward keeps the weights, and the verdict; a changed weight ends it.
    const QString afterRun = window->VerdictText();
    Click(form->Forward);
    EXPECT_EQ(window->VerdictText(), afterRun);
    testing::ShowAndActivate(form.get());
    TypeInto(form->W35, QStringLiteral("0.1"));
    PressKey(form.get(), Qt::Key_Tab);
    EXPECT_FALSE(form->LastRunVerdict());
    EXPECT_EQ(window->VerdictText().toStdString(), RowsVerdictText(JudgeRows(form->Record(), XorPatterns)));

    // A run that raises is stopped, with the error's message.
    Network.Momentum = 1e38f;
    Network.OldDelta5 = 1e38f;
    Click(form->DoIt);
    ASSERT_TRUE(form->LastRunVerdict());
    EXPECT_EQ(form->LastRunVerdict()->Outcome, RunOutcome::Stopped);
    EXPECT_EQ(window->VerdictText(), QStringLiteral("Stopped: Floating point overflow."));
    EXPECT_EQ(capture.errors.size(), 1u);
}

// The run's verdict is of the set it trained on: with another set chosen
// since, the window judges the rows of that set alone, rather than add
// "Converged at sample ..." of a run that never saw them (under "Not
// learned"); the set chosen back brings the verdict back.
TEST_F(NetworkWindowTest, TheRunsVerdictIsOnlyOfTheSetItTrainedOn) {
    RandomGenerator.Seed(1);
    Click(form->DoIt);
    ASSERT_TRUE(form->LastRunVerdict());
    ASSERT_EQ(form->LastRunVerdict()->Outcome, RunOutcome::Converged);
    const QString afterRun = window->VerdictText();
    form->TrainingSetItems[1]->trigger();  // AND
    EXPECT_FALSE(form->LastRunVerdict());
    EXPECT_EQ(window->VerdictText().toStdString(),
              RowsVerdictText(JudgeRows(form->Record(), form->CurrentTrainingSet().rows)));
    form->TrainingSetItems[0]->trigger();  // XOR again
    EXPECT_EQ(window->VerdictText(), afterRun);
}

// Opening, resizing and closing the window during a run leaves every bit of
// the run's result as it is without the window.
TEST(NetworkWindowDuringARun, ChangesNoBitOfTheRun) {
    ErrorCapture capture;
    SetDecimalSeparator(U'.');
    NetworkState alone;
    std::uint32_t next[3];
    {
        TForm1 form;
        testing::ShowAndActivate(&form);
        RandomGenerator.Seed(77);
        Click(form.DoIt);
        alone = form.Record();
        Random generator = form.Generator();
        for (auto& n : next) n = generator.Next31();
    }
    TForm1 form;
    ToolWindows tools(form);
    testing::ShowAndActivate(&form);
    int reports = 0;
    QObject::connect(&form.Face(), &TrainerFace::RecordChanged, &form, [&] {
        ++reports;
        if (reports == 50) form.Network1Click();
        if (reports == 100) tools.Network()->resize(900, 300);
        if (reports == 120) tools.Network()->resize(300, 900);
        if (reports == 150) tools.Network()->close();
        if (reports == 200) form.Network1Click();
    });
    RandomGenerator.Seed(77);
    Click(form.DoIt);
    EXPECT_EQ(reports, 248);
    EXPECT_TRUE(SameBits(form.Record(), alone));
    Random generator = form.Generator();
    for (const auto n : next) EXPECT_EQ(generator.Next31(), n);
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(NetworkWindowTest, TheKeyboardWalksLinksAndNodesByNameAndValue) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->View->Nodes()[0]->setFocus();
    std::vector<std::string> walked{QApplication::focusWidget()->objectName().toStdString()};
    for (int i = 0; i < 14; ++i) {
        PressKey(window, Qt::Key_Tab);
        walked.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    const std::vector<std::string> order{"Input1",  "Input2",  "Biasinput",   "Weight1",     "Weight2",
                                         "Weight3", "Weight4", "BiasWeight3", "BiasWeight4", "Hidden3",
                                         "Hidden4", "Weight5", "Weight6",     "BiasWeight5", "Output5"};
    EXPECT_EQ(walked, order);
    // Then, as they stand below it, the table, the map of the input square
    // and the error history.
    PressKey(window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window->Rows);
    PressKey(window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window->Map));
    PressKey(window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window->History));

    QAccessibleInterface* weight1 = QAccessible::queryAccessibleInterface(window->View->Links()[0]);
    ASSERT_NE(weight1, nullptr);
    EXPECT_EQ(weight1->text(QAccessible::Name), QStringLiteral("Weight1"));
    EXPECT_EQ(weight1->text(QAccessible::Value), QStringLiteral("0.6038"));
    EXPECT_EQ(weight1->text(QAccessible::Description), QStringLiteral("Weight1, Input 1 → Hidden 3"));
    QAccessibleInterface* hidden3 = QAccessible::queryAccessibleInterface(window->View->Nodes()[3]);
    EXPECT_EQ(hidden3->text(QAccessible::Name), QStringLiteral("Hidden 3"));
    // The next forward pass's output: σ(0.23) from the start values.
    EXPECT_EQ(hidden3->text(QAccessible::Value), QStringLiteral("0.5572479"));
    // The same value as a number, for a reader that asks the value interface.
    ASSERT_NE(weight1->valueInterface(), nullptr);
    EXPECT_EQ(weight1->valueInterface()->currentValue().toDouble(), static_cast<double>(0.6038f));
    EXPECT_EQ(hidden3->valueInterface()->currentValue().toDouble(), static_cast<double>(sigmoid(0.23f)));

    // Enter on a focused link puts the focus in its field in the trainer.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->View->Links()[4]->setFocus();
    PressKey(window, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->W35; }));
}

TEST_F(NetworkWindowTest, ClickingALinkFocusesItsFieldAndHoverTellsItsLastChange) {
    const QPoint label = window->View->Links()[0]->geometry().center();
    QTest::mouseClick(window->View, Qt::LeftButton, Qt::NoModifier, label);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->W13; }));

    Network.Input1 = 1;
    Network.ExpectedOutput = 1;
    Network.OldDelta1 = 0.5f;
    Click(form->Forward);
    const NetworkState before = form->Record();
    const PictureItem weight1{PictureItem::Kind::Link, 0};
    EXPECT_TRUE(window->View->HoverText(weight1).startsWith(QStringLiteral("Weight1, Input 1 → Hidden 3 = 0.6038")));
    EXPECT_TRUE(window->View->HoverText(weight1).contains(QStringLiteral("No change")));

    Click(form->Back);
    const QString text = window->View->HoverText(weight1);
    EXPECT_TRUE(
        text.contains(QStringLiteral("momentum share ") + QString::fromStdString(FormatFieldNumber(0.5f * 0.3f))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("old value 0.6038"))) << text.toStdString();
    const PictureItem hidden3{PictureItem::Kind::Node, 3};
    const PictureItem output5{PictureItem::Kind::Node, 5};
    EXPECT_TRUE(window->View->HoverText(hidden3).contains(QStringLiteral("δ₃ (ErrorTop)")));
    EXPECT_TRUE(window->View->HoverText(output5).contains(
        QStringLiteral("δ₅ (OutError) = ") + QString::fromStdString(FormatFieldNumber(form->Record().OutError))));
    (void)before;

    // A Forward stores no error terms: they go, and the change stays the weight's last.
    Click(form->Forward);
    EXPECT_FALSE(window->View->HoverText(hidden3).contains(QStringLiteral("δ₃")));
    // So does a changed weight: its last change is no longer the one shown.
    TypeInto(form->W13, QStringLiteral("2"));
    PressKey(form.get(), Qt::Key_Tab);
    EXPECT_TRUE(window->View->HoverText(weight1).contains(QStringLiteral("No change")));
}

TEST_F(NetworkWindowTest, SixteenRowsFitAndScroll) {
    std::vector<XorPattern> rows;
    for (int i = 0; i < 16; ++i) rows.push_back({static_cast<float>(i % 4) / 3, static_cast<float>(i / 4) / 3, 1});
    form->UseTrainingSet(TrainingSet{"custom", "Custom", rows});
    ASSERT_EQ(window->RowsData->rowCount(), 17);
    EXPECT_EQ(window->VerdictText(), QStringLiteral("Not learned: 16 of 16 rows wrong"));
    // As narrow as the drawing lets it be.
    window->resize(window->ReadableSize().width(), 520);
    QApplication::processEvents();
    const auto inWindow = [&](const QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    EXPECT_TRUE(window->rect().contains(inWindow(window->Verdict)));
    EXPECT_GE(window->Verdict->height(), window->Verdict->heightForWidth(window->Verdict->width()));
    EXPECT_TRUE(window->rect().contains(inWindow(window->Rows)));
    EXPECT_GT(window->Rows->verticalScrollBar()->maximum(), 0) << "the rows scroll";
    EXPECT_GE(window->Rows->viewport()->height(), 3 * window->Rows->verticalHeader()->defaultSectionSize());
}

}  // namespace
}  // namespace korvel
