// View > Survey...: a tiny grid run in the window fills the map, a cell's
// text says what its runs did, and Try in trainer makes the trainer's next
// training run the very run of the CSV row.
#include <QAction>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "engine/Network.h"
#include "engine/Training.h"
#include "survey/CellSummary.h"
#include "text/NumberText.h"
#include "text/Verdict.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "surveymap/SurveyMap.h"
#include "surveymap/SurveyMapLayout.h"
#include "survey/SurveyRequest.h"
#include "survey/SurveySettings.h"
#include "engine/NetworkFields.h"
#include "engine/TruthTables.h"
#include "tests/survey/DirectRun.h"
#include "tests/ui/WindowDriver.h"
#include "ui/FieldEdit.h"
#include "text/FieldNumber.h"
#include "ui/Frame.h"
#include "ui/SurveyWindow.h"
#include "ui/Unit1.h"

namespace korvel {
namespace {

using testing::Click;
using testing::Text;

// Drives the survey window through its own widgets and compares what it shows, exports and hands
// to the trainer with results worked out apart from it. A Grid holds the texts for the fields; its
// defaults make 2 rates by 2 momenta by 3 seeds, 12 runs, and a test names only the fields it
// changes. SetGrid types them in, RunSurvey clicks Run and waits for the end, and Current then
// gives the survey to inspect. The tests share the global Network, which is the trainer's record,
// so the fixture resets it before each one.
struct Grid {
    const char* rateFrom = "0.5";
    const char* rateTo = "2";
    const char* rateCount = "2";
    const char* momentumFrom = "0";
    const char* momentumTo = "0.9";
    const char* momentumCount = "2";
    const char* seeds = "3";
    const char* firstSeed = "7";
    const char* convergedBelow = "1";
};

// Owns a trainer and its tool windows for each test. The pointer to the survey window is only
// borrowed, so it must not be used once tools and form are reset.
class SurveyWindowTest : public ::testing::Test {
protected:
    // Network is reset before the form is built, so that no test sees weights trained by an
    // earlier one. The decimal separator is fixed because tests type "0.5" and expect "1,5" to be
    // refused. A failed ASSERT here keeps the test body from running, so the bodies can use window
    // without checking it.
    void SetUp() override {
        SetDecimalSeparator(U'.');
        Network = NetworkState{};
        form = std::make_unique<TForm1>();
        tools = std::make_unique<ToolWindows>(*form);
        testing::ShowAndActivate(form.get());
        form->Survey1->trigger();
        window = tools->Survey();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->SetThreads(4);
    }
    // The tool windows were built on a reference to the form, so they go first. After a test that
    // has reset both itself, these calls do nothing.
    void TearDown() override {
        tools.reset();
        form.reset();
    }

    // Only fills in text; nothing is checked until Run is clicked. The Y fields take the rate and
    // the X fields the momentum, which fits the axes the window opens with. The start choice and
    // the axis choosers are left as they are.
    void SetGrid(const Grid& grid) {
        window->YFrom->setText(grid.rateFrom);
        window->YTo->setText(grid.rateTo);
        window->YCount->setText(grid.rateCount);
        window->XFrom->setText(grid.momentumFrom);
        window->XTo->setText(grid.momentumTo);
        window->XCount->setText(grid.momentumCount);
        window->SeedCount->setText(grid.seeds);
        window->FirstSeed->setText(grid.firstSeed);
        window->ConvergedBelow->setText(grid.convergedBelow);
    }

    // Clicks Run and waits for the survey to end.
    void RunSurvey() {
        // The spy has to exist before the click, or an end signalled during the click would be
        // missed. Each call makes its own, so the count is 1 however many surveys the test has
        // run.
        QSignalSpy ended(window, &SurveyWindow::SurveyEnded);
        Click(window->Run);
        ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().text.toStdString();
        // The end may come before the wait begins (Click itself runs the event loop).
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 10000));
    }

    // Needs a survey that Run has accepted: until then CurrentSurvey is null, as the test of
    // refused input checks.
    const Survey& Current() const { return *window->CurrentSurvey(); }

    // The map's own picture, under the trainer's ring and the choice's frame.
    QColor MapColourAt(std::size_t rate, std::size_t momentum) const {
        // The layout is computed from the map's data and so is in the coordinates of the unscaled
        // picture. The widget's own CellRect would not do, since the widget may show the picture
        // shrunk.
        const QRect cell = SurveyMapLayout(window->Map->Data()).CellRect(rate, momentum);
        // Off the centre, where a raised run's cross would be.
        return window->Map->Picture().pixelColor(cell.center() + QPoint(cell.width() / 4, 0));
    }

    // Declared first, so it is in place before the windows are made and is destroyed after them.
    // Its errors pile up over a test; one that provokes several has to clear them in between.
    testing::ErrorCapture capture;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<ToolWindows> tools;
    SurveyWindow* window = nullptr;
};

// The CSV row of one run, split at its commas.
std::vector<std::string> CsvRow(const std::string& csv, float rate, float momentum, std::uint32_t seed) {
    // The prefix ends in a comma so that seed 7 does not also match seed 70: rate 2, momentum 0.9
    // and seed 7 give "2,0.9,7,". The numbers go through ShortestNumber because the match is by
    // text, and a different spelling of the same value would not be found.
    const std::string start = ShortestNumber(rate) + "," + ShortestNumber(momentum) + "," + std::to_string(seed) + ",";
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind(start, 0) != 0) continue;
        std::vector<std::string> cells;
        std::istringstream parts(line);
        for (std::string cell; std::getline(parts, cell, ',');) cells.push_back(cell);
        return cells;
    }
    // An empty result means no such run. Callers assert the row's size before they index into it.
    return {};
}

// Follows one run all the way: survey, map, cell text, trainer and CSV. The expected values come
// from DirectRun, which is called with the same record, rate, momentum, seed and rows.
TEST_F(SurveyWindowTest, ATinyGridFillsTheMapAndTryInTrainerRepeatsItsMedianRun) {
    // The trainer's own record, not the start values, is what the runs start from.
    Network.Weight1 = 0.25f;
    // A remembered delta that is not zero shows whether the whole record is the start, not just
    // its weights. If a run dropped it, the trained weights would differ at the end.
    Network.OldDelta3 = 0.01f;
    form->UpdateDisplay();
    const NetworkState before = Network;
    form->TrainingSetItems[1]->trigger();  // AND: the survey trains on the trainer's set
    const std::span<const XorPattern> andRows = FindTruthTable("and")->rows;
    window->StartTrainer->setChecked(true);
    SetGrid({});
    RunSurvey();

    // Compares the record byte for byte, so a change in any field shows, whether or not the form
    // displays it.
    EXPECT_EQ(std::memcmp(&Network, &before, sizeof before), 0) << "the survey touched the trainer's record";
    const Survey& survey = Current();
    ASSERT_EQ(survey.RunCount(), 12u);
    EXPECT_EQ(survey.RunsDone(), 12u);
    EXPECT_EQ(window->Progress->value(), 12);
    EXPECT_TRUE(window->Progress->text().startsWith("12 of 12 runs")) << window->Progress->text().toStdString();
    const float rates[] = {0.5f, 2.0f};
    const float momenta[] = {0.0f, 0.9f};
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t m = 0; m < 2; ++m) {
            int converged = 0;
            for (std::uint32_t seed = 7; seed < 10; ++seed) {
                // Adds 1 for each of the seeds 7, 8 and 9 that converged. Two of the three would
                // give 2 / 3.0, and the cell must have exactly the colour of that fraction.
                converged += test::DirectRun(before, rates[r], momenta[m], seed, 1.0, andRows).Converged();
            }
            EXPECT_EQ(MapColourAt(r, m), FractionColour(converged / 3.0)) << "cell " << r << "," << m;
        }
    }

    // The arrow keys walk the map: up is a higher rate, right a higher momentum.
    window->Map->setFocus();
    // Focus alone puts the choice on cell 0,0, the lowest rate and momentum. Up makes it 1,0 and
    // Right makes it 1,1, which is rate 2 and momentum 0.9.
    testing::PressKey(window, Qt::Key_Up);
    testing::PressKey(window, Qt::Key_Right);
    ASSERT_EQ(window->Map->Selected(), (SurveyMapView::Cell{1, 1}));
    const CellSummary cell = SummarizeCell(survey, 1, 1);
    ASSERT_TRUE(cell.MedianSeed);
    const std::string description = DescribeCell(cell);
    EXPECT_EQ(window->CellStatus->text().toStdString(), description);
    EXPECT_EQ(window->Map->accessibleDescription().toStdString(), description);

    // The set is switched before the spies below are made, so this change is not counted among
    // theirs.
    form->TrainingSetItems[0]->trigger();  // chosen since: Try in trainer goes back to the survey's AND
    EXPECT_EQ(window->TrainingSetName->text().toStdString(), "XOR (4 rows, View > Training Set in the trainer)");
    // Through the trainer's face alone: one record shown, one set chosen, and
    // the generator seeded with the median run's seed.
    QSignalSpy records(&form->Face(), &TrainerFace::RecordChanged);
    QSignalSpy sets(&form->Face(), &TrainerFace::TrainingSetChanged);
    Click(window->TryInTrainer);
    ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().text.toStdString();
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(sets.count(), 1);
    EXPECT_EQ(form->CurrentTrainingSet(), SetOf(*FindTruthTable("and")));
    Random seeded;
    seeded.Seed(*cell.MedianSeed);
    // Draws from a copy. Drawing from the trainer's own generator would move it on by one, and the
    // training below would no longer repeat the survey's run.
    Random trainers = form->Generator();
    EXPECT_EQ(trainers.Next31(), seeded.Next31());
    EXPECT_EQ(Text(form->LearningRateEB), FormatFieldNumber(2.0f));
    EXPECT_EQ(Text(form->MomentumEB), FormatFieldNumber(0.9f));
    // The survey's start weight, not a default, is back in the field: 0.25 was put into Weight1 at
    // the beginning.
    EXPECT_EQ(Text(form->W13), FormatFieldNumber(0.25f));
    EXPECT_EQ(form->DoIt->text().toStdString(), "Train AND - 25K ");

    testing::ShowAndActivate(form.get());
    Click(form->DoIt);
    ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().text.toStdString();
    const std::string csv = SurveyCsv(survey);
    EXPECT_NE(csv.find(",and,"), std::string::npos) << "the CSV names the set";
    const std::vector<std::string> row = CsvRow(csv, 2.0f, 0.9f, *cell.MedianSeed);
    // The weights are the row's last nine cells, whatever columns come before them.
    ASSERT_EQ(row.size(), static_cast<std::size_t>(std::count(csv.begin(), csv.begin() + csv.find('\n'), ',') + 1));
    ASSERT_GE(row.size(), 9u);
    // The size check above matters here: on an empty row the unsigned subtraction would wrap round
    // to a huge index.
    const std::size_t firstWeight = row.size() - 9;
    // The order has to be that of the CSV's last nine columns, since the loop below pairs them by
    // position alone.
    const float weights[] = {Network.Weight1,     Network.Weight2,     Network.Weight3,
                             Network.Weight4,     Network.Weight5,     Network.Weight6,
                             Network.BiasWeight3, Network.BiasWeight4, Network.BiasWeight5};
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(row[firstWeight + i], ShortestNumber(weights[i])) << "weight " << i + 1;
    // A third witness beside the trainer and the CSV. This one compares the bits of the weights,
    // not their text.
    const RunResult direct = test::DirectRun(before, 2.0f, 0.9f, *cell.MedianSeed, 1.0, andRows);
    EXPECT_EQ(std::memcmp(weights, direct.Weights.data(), sizeof weights), 0);
}

// One run read in three places: the cell's text says the sample at which it
// converged as the verdict after Try in trainer and Train says it, a count
// from 1; the CSV keeps the report's sample index, from 0, one less.
TEST_F(SurveyWindowTest, TheCellTextAndTheTrainersVerdictSayOneNumberForOneRun) {
    // Start values and a single seed leave one run in each cell, so the median is that run and its
    // sample can be compared directly. The 4 by 4 grid gives sixteen chances of finding one that
    // converged.
    window->StartValues->setChecked(true);
    SetGrid({.rateCount = "4", .momentumCount = "4", .seeds = "1"});
    RunSurvey();
    std::optional<SurveyMapView::Cell> converged;
    // Both loop conditions test the optional, so the search stops at the first converged cell,
    // going through the momenta of one rate before the next rate.
    for (std::size_t r = 0; r < 4 && !converged; ++r) {
        for (std::size_t m = 0; m < 4 && !converged; ++m) {
            if (SummarizeCell(Current(), r, m).MedianConvergedAt) converged = SurveyMapView::Cell{r, m};
        }
    }
    ASSERT_TRUE(converged) << "no cell of the grid converged";
    window->Map->Select(converged);
    const SurveySettings& settings = Current().Settings();
    // Takes the rate and momentum from the prepared run, not from arithmetic on the grid's ends.
    // CsvRow matches by text, so a value one rounding step off would find no row.
    const PreparedRun run = PrepareRun(settings, settings.IndexOf(converged->first, converged->second, 0));
    const std::string csv = SurveyCsv(Current());
    const std::vector<std::string> row = CsvRow(csv, run.Net.LearningRate, run.Net.Momentum, settings.FirstSeed);
    const std::string header = csv.substr(0, csv.find('\n'));
    // The number of commas before a name in the header is that column's index: with two commas
    // before it, it is column 2, counted from 0.
    const auto column =
        static_cast<std::size_t>(std::count(header.begin(), header.begin() + header.find("converged_at"), ','));
    ASSERT_LT(column, row.size());
    const std::int64_t index = std::stoll(row[column]);

    Click(window->TryInTrainer);
    testing::ShowAndActivate(form.get());
    Click(form->DoIt);
    ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().text.toStdString();
    ASSERT_TRUE(form->LastRunVerdict() && form->LastRunVerdict()->ConvergedAt);
    EXPECT_EQ(*form->LastRunVerdict()->ConvergedAt, index) << "the CSV's column is the run's own index";
    // An index of 1615 in the CSV is sample "1,616" in both texts, counted from 1 and with its
    // thousands grouped.
    const std::string count = GroupedNumber(index + 1);
    const std::string verdict = RunVerdictText(*form->LastRunVerdict());
    EXPECT_NE(verdict.find("sample " + count), std::string::npos) << verdict;
    const std::string shown = window->CellStatus->text().toStdString();
    // The closing bracket belongs to the search: it makes the number end there, so a longer one
    // that merely begins with the same digits does not match.
    EXPECT_NE(shown.find("median at " + count + ")"), std::string::npos) << shown << " / " << verdict;
}

TEST_F(SurveyWindowTest, ThePointersCellIsDescribedAndAClickChoosesIt) {
    SetGrid({});
    RunSurvey();
    const QRect place = window->Map->CellRect({0, 1});
    // The move is sent to the native window, so the point is first mapped from the map to the
    // window. The move is handled by the event loop, hence the wait. The click below goes to the
    // map itself and uses the map's own coordinates.
    QTest::mouseMove(window->windowHandle(), window->Map->mapTo(window, place.center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Map->Hovered() == (SurveyMapView::Cell{0, 1}); }));
    EXPECT_EQ(window->CellStatus->text().toStdString(), DescribeCell(SummarizeCell(Current(), 0, 1)));
    QTest::mouseClick(window->Map, Qt::LeftButton, Qt::NoModifier, place.center());
    EXPECT_EQ(window->Map->Selected(), (SurveyMapView::Cell{0, 1}));
    EXPECT_TRUE(window->Map->hasFocus());
}

TEST_F(SurveyWindowTest, InvalidInputIsRefusedWithTheFieldsName) {
    struct Case {
        const char* name;
        Grid grid;
        const char* message;
    };
    // Each case spoils one thing and leaves the other fields valid, so the message can come from
    // one rule only. From 2 to 2 in three steps repeats the same value. Seed 4294967295 is the
    // largest allowed, and three seeds would need two more. 10000 by 10000 by 3 is 300000000 runs.
    // 1001 by 1000 with one seed is within the limit on runs but above a million cells, and 2 by
    // 4001 is only 8,002 cells but too many momenta to draw.
    const Case cases[] = {
        {"count 0", {.rateCount = "0"}, "LearningRate: the count must be at least 1, not 0."},
        {"one single",
         {.rateFrom = "2", .rateCount = "3"},
         "LearningRate: two of its values round to the same single, 2: give fewer values or a wider range."},
        {"no number", {.momentumTo = "x"}, "Momentum: 'x' is not a number."},
        {"a colon", {.rateFrom = "1:2"}, "LearningRate: '1:2' is not a number."},
        {"no seeds", {.seeds = "0"}, "Seeds per cell needs a whole number from 1 to 4294967295, not '0'"},
        {"last seed", {.firstSeed = "4294967295"}, "The last seed would be beyond 4294967295."},
        {"threshold", {.convergedBelow = "1,5"}, "Converged below: '1,5' is not a number."},
        {"too many",
         {.rateCount = "10000", .momentumCount = "10000"},
         "The grid has 300000000 runs, more than 10,000,000."},
        {"too many cells for the window",
         {.rateCount = "1001", .momentumCount = "1000", .seeds = "1"},
         "The window maps at most 1,000,000 cells, not 1,001 by 1,000; korvel-lab survey takes grids of up to "
         "10,000,000 runs."},
        {"map too large",
         {.momentumCount = "4001", .seeds = "1"},
         "A map draws at most 4,000 learning rates and 4,000 momenta, not 2 and 4,001."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        capture.errors.clear();
        SetGrid(c.grid);
        Click(window->Run);
        ASSERT_EQ(capture.errors.size(), 1u);
        EXPECT_EQ(capture.errors.front().text.toStdString(), c.message);
        // Still null after every case: bad input is refused before a survey is made, not after one
        // has started.
        EXPECT_EQ(window->CurrentSurvey(), nullptr);
    }

    capture.errors.clear();
    // The grid is valid again, so the missing file is the only thing left to refuse.
    SetGrid({});
    window->StartFile->setChecked(true);
    Click(window->Run);
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_EQ(capture.errors.front().text.toStdString(), "Choose the configuration file to start from.");
    EXPECT_EQ(window->CurrentSurvey(), nullptr);
}

TEST_F(SurveyWindowTest, EveryStartRecordIsCopiedAtRun) {
    Network.Weight2 = -1.5f;
    QTemporaryDir dir;
    NetworkState saved;
    saved.Weight3 = 4.0f;
    saved.OldDeltaBW5 = 0.125f;
    const QString file = dir.filePath("start.kvl");
    SaveConfigurationFile(QFile::encodeName(file).toStdString(), saved);
    // The expected record is the one read back from the file, not the one saved, so the comparison
    // below does not depend on what saving and loading keep of a record.
    NetworkState read;  // what the trainer's Load Configuration makes of it
    LoadConfigurationFile(QFile::encodeName(file).toStdString(), read);
    ASSERT_EQ(read.Weight3, 4.0f);
    // Stands in for the file dialog, which would otherwise wait for a user. It also checks which
    // kind of file the window asks for.
    window->SetFileChooser([&](QWidget*, SurveyFileKind kind) {
        EXPECT_EQ(kind, SurveyFileKind::Configuration);
        return file;
    });
    Click(window->ChooseFile);
    // Choosing a file is enough to select it as the start; the user need not click the radio
    // button as well.
    EXPECT_TRUE(window->StartFile->isChecked());
    EXPECT_EQ(window->StartFileName->text(), file);

    SetGrid({.rateCount = "1", .momentumCount = "1", .seeds = "1"});
    const NetworkState trainer = Network;
    const struct {
        QRadioButton* choice;
        NetworkState expected;
    } cases[] = {{window->StartTrainer, trainer}, {window->StartValues, NetworkState{}}, {window->StartFile, read}};
    // The three records differ from each other: the trainer's has Weight2 at -1.5, the file's has
    // Weight3 at 4, and the third is a fresh NetworkState. A survey that took the wrong one, or
    // kept the one before, fails the comparison.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice->text().toStdString());
        c.choice->setChecked(true);
        RunSurvey();
        EXPECT_EQ(std::memcmp(&Current().Settings().Start, &c.expected, sizeof c.expected), 0);
    }
}

TEST_F(SurveyWindowTest, CancelAndClosingKeepTheFinishedRuns) {
    window->SetThreads(2);
    SetGrid({.rateCount = "40", .momentumCount = "20", .seeds = "5"});  // 4,000 runs: seconds on two threads
    QSignalSpy ended(window, &SurveyWindow::SurveyEnded);
    Click(window->Run);
    EXPECT_FALSE(window->Run->isEnabled());
    // Cancel has to come in the middle: some runs must be done, and most of the 40 by 20 by 5
    // still be ahead.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentSurvey()->RunsDone() >= 10; }));
    Click(window->Cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
    const Survey& survey = Current();
    EXPECT_TRUE(survey.IsCancelled());
    EXPECT_LT(survey.RunsDone(), survey.RunCount());
    EXPECT_EQ(window->Progress->value(), static_cast<int>(survey.RunsDone()));
    EXPECT_TRUE(window->Progress->text().endsWith(", cancelled")) << window->Progress->text().toStdString();
    EXPECT_TRUE(window->Run->isEnabled());
    // The runs are made in grid order, so the first cell is complete and on the map.
    EXPECT_EQ(SummarizeCell(survey, 0, 0).Runs, 5u);
    EXPECT_EQ(MapColourAt(0, 0), FractionColour(SummarizeCell(survey, 0, 0).ConvergedFraction()));

    // Run is enabled again, so a second survey can start; closing the window has to end it just as
    // Cancel did. The same spy goes on counting, which is why the end is now the second one.
    Click(window->Run);
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 2; }, 5000));
    // Asks for the current survey again, because the reference above was taken from the first one.
    EXPECT_TRUE(Current().IsCancelled());
    EXPECT_LT(Current().RunsDone(), Current().RunCount());
}

// Destroying the windows while the survey runs stops its threads before the
// results they write are freed (the sanitizer build sees it otherwise).
TEST_F(SurveyWindowTest, DestroyingTheTrainerWhileASurveyRunsStopsIt) {
    SetGrid({.rateCount = "40", .momentumCount = "20", .seeds = "5"});
    Click(window->Run);
    // Waits for one finished run, so that the threads are certainly at work when the windows go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentSurvey()->RunsDone() >= 1; }));
    // The same order as in TearDown, which later finds both pointers empty. From here on window
    // points at nothing usable.
    tools.reset();
    form.reset();
    EXPECT_EQ(Form1, nullptr);
}

TEST_F(SurveyWindowTest, ExportWritesTheCsvAndTheMapBesideIt) {
    SetGrid({});
    RunSurvey();
    QTemporaryDir dir;
    window->SetFileChooser([&](QWidget*, SurveyFileKind kind) {
        EXPECT_EQ(kind, SurveyFileKind::Export);
        return dir.filePath("grid.csv");
    });
    Click(window->Export);
    ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().text.toStdString();
    QFile csv(dir.filePath("grid.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Read without text mode, so the file's bytes are compared with the CSV as they stand, line
    // ends included.
    EXPECT_EQ(csv.readAll().toStdString(), SurveyCsv(Current()));
    const QImage png(dir.filePath("grid.png"));
    // The picture takes the CSV's name with the ending png. A missing file would load as a null
    // image of size 0 by 0 and fail here. The pixels are compared in the next test.
    EXPECT_EQ(png.size(), RenderSurveyMap(Current()).size());

    const QString nowhere = dir.filePath("missing/grid.csv");
    window->SetFileChooser([&](QWidget*, SurveyFileKind) { return nowhere; });
    Click(window->Export);
    ASSERT_EQ(capture.errors.size(), 1u);
    // Only the beginning is compared, since the reason after the colon is not part of what this
    // test fixes. The folder "missing" was never made, so the file cannot be created.
    EXPECT_TRUE(capture.errors.front().text.startsWith("Cannot save survey to '" + nowhere + "': "))
        << capture.errors.front().text.toStdString();
}

// The map written beside the CSV is the one "Map shows" chose, pixel for
// pixel; every kind of map has the same size, so only the picture tells.
TEST_F(SurveyWindowTest, ExportWritesTheMapThatMapShowsChose) {
    SetGrid({});
    RunSurvey();
    QTemporaryDir dir;
    window->SetFileChooser([&](QWidget*, SurveyFileKind) { return dir.filePath("grid.csv"); });
    // Converged is what the window opens with, so it comes last: each of the three passes then
    // really changes the choice. All of them write to the same file, and each pass reads back its
    // own export.
    for (const MapKind kind : {MapKind::Outcomes, MapKind::Speed, MapKind::Converged}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // Looks the entry up by the kind stored with it, so the order of the list does not matter.
        window->MapKindChoice->setCurrentIndex(window->MapKindChoice->findData(static_cast<int>(kind)));
        Click(window->Export);
        ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().text.toStdString();
        // A loaded PNG may come in another pixel format than the rendered map. Both are converted
        // to one format so that the comparison is about the colours.
        const QImage png = QImage(dir.filePath("grid.png")).convertToFormat(QImage::Format_ARGB32);
        const MapKind other = kind == MapKind::Converged ? MapKind::Speed : MapKind::Converged;
        EXPECT_TRUE(png == RenderSurveyMap(Current(), kind).convertToFormat(QImage::Format_ARGB32));
        // Shows that the kinds do differ for this survey; without it, the equality above could
        // hold for the wrong map.
        EXPECT_FALSE(png == RenderSurveyMap(Current(), other).convertToFormat(QImage::Format_ARGB32));
    }
}

// The window opens with the survey's shared defaults, as korvel-lab survey
// runs with no option: random starts, 40 rates by 20 momenta, 10 seeds.
TEST_F(SurveyWindowTest, ItOpensWithTheSharedDefaultsAndRandomStarts) {
    const SurveyRequest defaults;
    const SurveySettings settings = DefaultSurveySettings();
    EXPECT_TRUE(window->StartRandom->isChecked());
    EXPECT_EQ(settings.StartChoice, SurveyStart::Random);
    EXPECT_EQ(window->YAxis->currentText().toStdString(), defaults.YName);
    EXPECT_EQ(window->XAxis->currentText().toStdString(), defaults.XName);
    // Joins three fields into the FROM:TO:COUNT form in which the shared defaults keep an axis,
    // such as "0.05:2:40".
    const auto axis = [](const QLineEdit* from, const QLineEdit* to, const QLineEdit* count) {
        return Text(from) + ":" + Text(to) + ":" + Text(count);
    };
    EXPECT_EQ(axis(window->YFrom, window->YTo, window->YCount), defaults.Y);
    EXPECT_EQ(axis(window->XFrom, window->XTo, window->XCount), defaults.X);
    EXPECT_EQ(Text(window->SeedCount), defaults.Seeds);
    EXPECT_EQ(Text(window->Trainings), defaults.Trainings);
    EXPECT_EQ(Text(window->RateField), defaults.LearningRate);
    EXPECT_EQ(Text(window->MomentumField), defaults.Momentum);
    // Both are axes: the fixed values are not read, and say so.
    EXPECT_FALSE(window->RateField->isEnabled());
    EXPECT_FALSE(window->MomentumField->isEnabled());
    EXPECT_EQ(window->MapKindChoice->currentData().toInt(), static_cast<int>(MapKind::Converged));

    SetGrid({});
    RunSurvey();
    EXPECT_EQ(Current().Settings().StartChoice, SurveyStart::Random);
    const std::string title = window->Map->Data().Title;
    // Finding the text at position 0 means that the title begins with it. The "3 seeds" come from
    // SetGrid, not from the defaults.
    EXPECT_EQ(title.rfind("XOR, random start weights, 3 seeds a cell: share that converged", 0), 0u) << title;
    // After a stuck training run the trainer's record is no longer the
    // start: the map is not all purple, and when it is chosen the title says so.
    window->StartTrainer->setChecked(true);
    RunSurvey();
    EXPECT_NE(window->Map->Data().Title.find("all runs from the trainer's record"), std::string::npos);
}

TEST_F(SurveyWindowTest, TheAxisChoosersNeverHoldOneVariableTwice) {
    // One choice in a chooser and the state of both axes after it. A step starts from where the
    // one before left the window, so their order matters.
    struct Step {
        const char* name;
        bool up;  // which chooser is set
        const char* variable;
        const char* y;  // then: up the map, and its FROM:TO:COUNT
        const char* yRange;
        const char* x;
        const char* xRange;
        // A fixed value is needed only while its variable is on neither axis, so these two follow
        // from y and x.
        bool rateField;  // enabled
        bool momentumField;
    };
    // The window opens with LearningRate up and Momentum across. Choosing Momentum for up pushes
    // LearningRate across, and each range travels with its variable. Weight5 across then replaces
    // LearningRate, whose fixed field becomes enabled. Choosing Weight5 for up swaps again, and
    // Weight6 across drops Momentum, so both fields end up enabled.
    const Step steps[] = {
        {"the other axis' variable swaps the axes", true, "Momentum", "Momentum", "0:0.95:20", "LearningRate",
         "0.05:2:40", false, false},
        {"a weight gets a weight's range", false, "Weight5", "Momentum", "0:0.95:20", "Weight5", "-4:4:41", true,
         false},
        {"a swap again, with the weight", true, "Weight5", "Weight5", "-4:4:41", "Momentum", "0:0.95:20", true, false},
        {"two weights free both fields", false, "Weight6", "Weight5", "-4:4:41", "Weight6", "-4:4:41", true, true},
    };
    const auto range = [](const QLineEdit* from, const QLineEdit* to, const QLineEdit* count) {
        return Text(from) + ":" + Text(to) + ":" + Text(count);
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QComboBox* chooser = step.up ? window->YAxis : window->XAxis;
        chooser->setCurrentIndex(chooser->findText(step.variable));
        EXPECT_EQ(window->YAxis->currentText().toStdString(), step.y);
        EXPECT_EQ(window->XAxis->currentText().toStdString(), step.x);
        EXPECT_EQ(range(window->YFrom, window->YTo, window->YCount), step.yRange);
        EXPECT_EQ(range(window->XFrom, window->XTo, window->XCount), step.xRange);
        EXPECT_EQ(window->RateField->isEnabled(), step.rateField);
        EXPECT_EQ(window->MomentumField->isEnabled(), step.momentumField);
    }

    // What Run makes of it: Weight5 up, Weight6 across, the fixed rate and momentum.
    window->YFrom->setText("-1");
    window->YTo->setText("1");
    window->YCount->setText("2");
    window->XFrom->setText("0");
    window->XTo->setText("2");
    window->XCount->setText("3");
    window->SeedCount->setText("1");
    window->RateField->setText("0.5");
    RunSurvey();
    const SurveySettings& settings = Current().Settings();
    EXPECT_EQ(settings.Y.Variable, SurveyVariable::Weight5);
    EXPECT_EQ(settings.X.Variable, SurveyVariable::Weight6);
    // Three values from 0 to 2 include both ends, which makes the step 1.
    EXPECT_EQ(settings.X.Values, (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_EQ(settings.LearningRate, 0.5f);
    // Nobody typed this one: it is the value the momentum field already held.
    EXPECT_EQ(settings.Momentum, 0.3f);
    EXPECT_EQ(window->Map->Data().Up.Caption, "start Weight5");
}

TEST_F(SurveyWindowTest, TheTrainersSettingIsRingedWhereItFallsInsideTheGrid) {
    SetGrid({.seeds = "1"});  // rates 0.5 and 2 up, momenta 0 and 0.9 across
    RunSurvey();
    // Changes the trainer's rate and momentum and passes its generator and training set back as
    // they were, so only the ring has a reason to move.
    const auto trainerAt = [&](float rate, float momentum) {
        NetworkState record = form->Record();
        record.LearningRate = rate;
        record.Momentum = momentum;
        form->ApplySurveyCell(record, form->Generator(), form->CurrentTrainingSet());
    };
    // Halfway between the four cells' centres: the middle of the plot.
    trainerAt(1.25f, 0.45f);
    ASSERT_TRUE(window->Map->MarkCentre());
    // Cells 1,0 and 0,1 are opposite corners of the 2 by 2 grid, so their union is the whole plot.
    // Rate 1.25 is midway between 0.5 and 2, and momentum 0.45 midway between 0 and 0.9. The two
    // pixels allow for rounding.
    const QRect plot = window->Map->CellRect({1, 0}).united(window->Map->CellRect({0, 1}));
    EXPECT_LE((*window->Map->MarkCentre() - plot.center()).manhattanLength(), 2);
    // On a cell's centre.
    trainerAt(2.0f, 0.0f);
    ASSERT_TRUE(window->Map->MarkCentre());
    EXPECT_LE((*window->Map->MarkCentre() - window->Map->CellRect({1, 0}).center()).manhattanLength(), 2);
    // Outside the grid: no ring, and the legend no longer names it.
    trainerAt(5.0f, 0.45f);
    EXPECT_FALSE(window->Map->MarkCentre());
    EXPECT_FALSE(SurveyMapLayout(window->Map->Data()).Mark());
    trainerAt(0.5f, 0.0f);
    // The lowest rate and momentum still count as inside, and the ring comes back after it was
    // gone.
    EXPECT_TRUE(window->Map->MarkCentre());
}

// The map is drawn a few cells at a time as the runs come in; what it shows
// then is the map drawn whole from the same runs.
TEST_F(SurveyWindowTest, TheMapDrawnCellByCellIsTheMapDrawnWhole) {
    window->SetThreads(2);
    SetGrid({.rateCount = "40", .momentumCount = "20", .seeds = "2"});
    QSignalSpy ended(window, &SurveyWindow::SurveyEnded);
    Click(window->Run);
    // A row of the map is 20 momenta by 2 seeds, 40 runs, so 60 reach into the second row. The
    // assertion on cell 1,0 below makes sure of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->CurrentSurvey()->RunsDone() >= 60; }));
    Click(window->Cancel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 5000));
    SurveyMapData whole = MapDataOf(Current(), MapKind::Converged);
    // The mark is the trainer's setting, which the survey does not know. It is copied over so that
    // both pictures are laid out from equal data.
    whole.Mark = window->Map->Data().Mark;
    ASSERT_GT(SummarizeCell(Current(), 1, 0).Runs, 0u);
    EXPECT_TRUE(window->Map->Picture() == RenderSurveyMapUnmarked(whole, SurveyMapLayout(whole)));
    // Another kind is the same survey drawn again.
    window->MapKindChoice->setCurrentIndex(window->MapKindChoice->findData(static_cast<int>(MapKind::Outcomes)));
    // Only the kind and the title change; the counts in the data stay, because no run is made
    // again.
    whole.Kind = MapKind::Outcomes;
    whole.Title = SurveyMapTitle(Current().Settings(), MapKind::Outcomes);
    EXPECT_EQ(window->Map->Data().Title, whole.Title);
    EXPECT_TRUE(window->Map->Picture() == RenderSurveyMapUnmarked(whole, SurveyMapLayout(whole)));
}

TEST_F(SurveyWindowTest, TryInTrainerRepeatsARandomStartRunExactly) {
    ASSERT_TRUE(window->StartRandom->isChecked());
    SetGrid({});
    RunSurvey();
    window->Map->setFocus();
    testing::PressKey(window, Qt::Key_Up);
    testing::PressKey(window, Qt::Key_Right);
    const CellSummary cell = SummarizeCell(Current(), 1, 1);
    ASSERT_TRUE(cell.MedianSeed);
    const std::string csv = SurveyCsv(Current());
    const std::vector<std::string> row = CsvRow(csv, 2.0f, 0.9f, *cell.MedianSeed);
    // The fixed indices below rest on this width: column 4 names the start, the start weights
    // begin at column 7, and the trained weights fill the last nine, from 28 - 9 = 19 on.
    ASSERT_EQ(row.size(), 28u);
    EXPECT_EQ(row[4], "random");
    Click(window->TryInTrainer);
    ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().text.toStdString();
    // The drawn weights are in the record, the rest is the start values.
    const NetworkState& tried = form->Record();
    const std::size_t firstStart = 7;
    for (std::size_t i = 0; i < kTrainableWeights.size(); ++i) {
        // Pairs the columns with kTrainableWeights by position, so that table and the CSV have to
        // keep the same order.
        EXPECT_EQ(row[firstStart + i], ShortestNumber(tried.*kTrainableWeights[i].weight.field))
            << "start weight " << i;
    }
    EXPECT_EQ(tried.LearningRate, 2.0f);
    EXPECT_EQ(tried.Momentum, 0.9f);
    // A random start draws weights only, so a remembered delta has to be the one of a fresh
    // record.
    EXPECT_EQ(tried.OldDelta3, NetworkState{}.OldDelta3);

    testing::ShowAndActivate(form.get());
    Click(form->DoIt);
    ASSERT_TRUE(capture.errors.empty()) << capture.errors.front().text.toStdString();
    const std::size_t firstWeight = row.size() - 9;
    for (std::size_t i = 0; i < kTrainableWeights.size(); ++i) {
        // Read from Network after training, whereas the loop above read the record before it.
        // Equal texts at both ends show that the trainer repeated the run from the same weights
        // and the same draws.
        EXPECT_EQ(row[firstWeight + i], ShortestNumber(Network.*kTrainableWeights[i].weight.field)) << "weight " << i;
    }
}

TEST_F(SurveyWindowTest, TheStatusLineCountsEveryOutcome) {
    // Two rates at the single momentum 0.9, with twenty seeds each. The counts in each text add up
    // to that: 2 + 7 + 11 and 13 + 7. An outcome that no run had is left out, so the second text
    // says nothing of runs still falling.
    SetGrid({.rateFrom = "0.05",
             .rateTo = "1",
             .rateCount = "2",
             .momentumFrom = "0.9",
             .momentumCount = "1",
             .seeds = "20",
             .firstSeed = "1"});
    RunSurvey();
    // Random starts at seeds 1 to 20: the slow rate is still learning, or
    // sits on its plateau, and two converged late; the fast one has mostly learnt.
    const char* const expected[] = {
        "rate 0.05, momentum 0.9: 2 converged (median at 23,533), 7 still falling, 11 flat",
        "rate 1, momentum 0.9: 13 converged (median at 1,616), 7 flat",
    };
    window->Map->setFocus();
    for (std::size_t rate = 0; rate < 2; ++rate) {
        SCOPED_TRACE(rate);
        // The first cell needs no key, as focus has already chosen it; a single Up then leads to
        // the second rate.
        if (rate > 0) testing::PressKey(window, Qt::Key_Up);
        ASSERT_EQ(window->Map->Selected(), (SurveyMapView::Cell{rate, 0}));
        EXPECT_EQ(window->CellStatus->text().toStdString(), expected[rate]);
        EXPECT_EQ(window->Map->accessibleDescription().toStdString(), expected[rate]);
    }
}

// On a 1024 x 768 screen the map shrinks and its legend stays in view; on a
// large one it is drawn at its own size.
TEST_F(SurveyWindowTest, TheWindowFitsA1024By768Screen) {
    const QSize room = window->screen()->availableGeometry().size();
    EXPECT_LE(window->sizeHint().width(), room.width());
    EXPECT_LE(window->sizeHint().height(), room.height());
    EXPECT_LE(window->minimumSizeHint().width(), 1024);
    EXPECT_LE(window->minimumSizeHint().height(), 768 - 40);  // room for a title bar and a panel

    SetGrid({.rateCount = "40", .momentumCount = "20", .seeds = "1"});  // the default grid's map
    // Both heights leave 40 pixels for the title bar and panel, giving 728 and 1160. The first is
    // too small for the map at its own size, the second is not.
    const struct {
        QSize size;
        bool shrunk;
    } screens[] = {{{1024, 768 - 40}, true}, {{1600, 1200 - 40}, false}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.size.width());
        window->resize(screen.size);
        // The map and its legend are laid out as the survey starts; the runs
        // need not finish, and are cancelled below.
        QSignalSpy ended(window, &SurveyWindow::SurveyEnded);
        Click(window->Run);
        ASSERT_TRUE(window->Map->HasMap());
        // Lets pending resize and layout events through; before that, the positions measured below
        // could still be the old ones.
        QCoreApplication::processEvents();
        auto* outer = window->findChild<QScrollArea*>("WindowScroller");
        auto* inner = window->findChild<QScrollArea*>("MapScroller");
        ASSERT_NE(outer, nullptr);
        ASSERT_NE(inner, nullptr);
        EXPECT_FALSE(outer->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(outer->verticalScrollBar()->isVisible());
        EXPECT_FALSE(inner->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(inner->verticalScrollBar()->isVisible());
        const double scale = window->Map->Scale();
        // Compares two truths, so it also fails if the map shrinks on the large screen, where it
        // need not.
        EXPECT_EQ(scale < 1.0, screen.shrunk) << scale;
        EXPECT_GE(scale, SurveyMapView::kLeastScale);
        // The legend and the visible part of the scroll area are both mapped to the window's
        // coordinates; only then can one rectangle be tested against the other.
        const QRect legend(window->Map->mapTo(window, window->Map->LegendRect().topLeft()),
                           window->Map->LegendRect().size());
        const QRect seen(inner->viewport()->mapTo(window, QPoint(0, 0)), inner->viewport()->size());
        EXPECT_TRUE(seen.contains(legend))
            << "legend " << legend.x() << "," << legend.y() << " " << legend.width() << "x" << legend.height();
        EXPECT_TRUE(window->rect().contains(legend));
        Click(window->Cancel);
        // The end has to be awaited before the next pass, which clicks Run again: the button is
        // disabled while a survey runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 10000));
    }
}

}  // namespace
}  // namespace korvel
