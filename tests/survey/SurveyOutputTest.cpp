// What a survey writes: the CSV's header, number texts and safe save, and
// the map's layout, colours and marks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "engine/Errors.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "surveymap/SurveyMap.h"

namespace korvel {
namespace {

// ---------------------------------------------------------------- CSV

TEST(SurveyCsv, HeaderNamesTheColumnsInOrder) {
    // The text is compared whole, so a column that is renamed, moved or added fails here. The nine
    // start weights and the nine trained weights stand in the same order, which lets a reader pair
    // start_Weight1 with Weight1 by position.
    EXPECT_EQ(SurveyCsvHeader(),
              "learning_rate,momentum,seed,patterns,start,trainings,outcome,"
              "start_Weight1,start_Weight2,start_Weight3,start_Weight4,start_Weight5,start_Weight6,"
              "start_BiasWeight3,start_BiasWeight4,start_BiasWeight5,status,final_error_sum,converged_at,"
              "Weight1,Weight2,Weight3,Weight4,Weight5,Weight6,BiasWeight3,BiasWeight4,BiasWeight5\n");
}

TEST(SurveyCsv, RowsOfAFinishedAndARaisedRun) {
    RunResult ok;
    ok.LearningRate = 0.5f;
    ok.Momentum = 0.9f;
    // The largest 32-bit unsigned value: a seed printed through a signed type would come out as
    // -1.
    ok.Seed = 4294967295u;
    ok.FinalErrorSum = 0.025710652f;
    ok.ConvergedAt = 3231;
    ok.Outcome = RunOutcome::Converged;
    ok.StartWeights = {0.25f, -0.5f, 1.0f, 0.0f, -1.25f, 2.0f, 0.125f, -3.0f, 0.75f};
    // Numbers are written in the shortest text that still reads back as the same float: 0.1f gives
    // 0.1 and not 0.100000001, and 1e-7f gives 1e-07.
    ok.Weights = {1.5f, -2.0f, 3.25f, 0.1f, -0.2f, 1e-7f, 7.0f, 8.0f, -9.5f};
    // With no second argument the cells shared by the whole survey take their defaults, here xor,
    // values and 1.
    EXPECT_EQ(SurveyCsvRow(ok),
              "0.5,0.9,4294967295,xor,values,1,converged,0.25,-0.5,1,0,-1.25,2,0.125,-3,0.75,"
              "ok,0.025710652,3231,1.5,-2,3.25,0.1,-0.2,1e-07,7,8,-9.5\n");

    // A missing optional becomes an empty cell between two commas, so the columns after it keep
    // their places.
    ok.ConvergedAt.reset();
    ok.Outcome = RunOutcome::Falling;
    EXPECT_EQ(SurveyCsvRow(ok, {CustomSet({}), SurveyStart::Random, 3}),
              "0.5,0.9,4294967295,custom,random,3,falling,0.25,-0.5,1,0,-1.25,2,0.125,-3,0.75,"
              "ok,0.025710652,,1.5,-2,3.25,0.1,-0.2,1e-07,7,8,-9.5\n");

    // The outcome cell of a raised run reads "error" although its Outcome is Stopped, and the
    // status cell holds the message in place of "ok". Both the final error sum and converged_at
    // are empty here, the latter because it was already reset in the copied result.
    RunResult raised = ok;
    raised.Error = "Invalid floating point operation";
    raised.FinalErrorSum.reset();
    raised.Outcome = RunOutcome::Stopped;
    EXPECT_EQ(SurveyCsvRow(raised, {XorSet(), SurveyStart::File, 1}),
              "0.5,0.9,4294967295,xor,file,1,error,0.25,-0.5,1,0,-1.25,2,0.125,-3,0.75,"
              "Invalid floating point operation,,,1.5,-2,3.25,0.1,-0.2,1e-07,7,8,-9.5\n");
}

// Two rates, two momenta and two seeds make eight runs. The map tests count on the rows: row 0,
// rate 0.5, converges and row 1, rate 1e30, raises.
SurveySettings TinyGrid() {
    SurveySettings settings;
    settings.Y.Values = {0.5f, 1e30f};
    settings.X.Values = {0.0f, 0.9f};
    settings.SeedCount = 2;
    return settings;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An ASSERT cannot stand in a function that returns a value, so a failed open is only recorded
    // and the caller gets empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(SurveyCsv, SaveReplacesTheFileWholeAndReportsWhereItCannot) {
    Survey survey(TinyGrid(), 2);
    survey.Start();
    survey.Wait();
    QTemporaryDir dir;
    const QString path = dir.filePath("survey.csv");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));  // longer than the CSV: nothing of it may stay
    // Closing flushes the old bytes to disk, so that the save really meets a longer file.
    old.close();
    SaveSurveyCsv(path, survey);
    EXPECT_EQ(ReadAll(path).toStdString(), SurveyCsv(survey));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"survey.csv"});  // no temporary left

    const QString missing = dir.filePath("no/such/folder/survey.csv");
    try {
        SaveSurveyCsv(missing, survey);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const Error& error) {
        // Only the start of the message is fixed; the reason after the colon is left open.
        EXPECT_TRUE(std::string(error.what()).starts_with("Cannot save survey to '" + missing.toStdString() + "': "))
            << error.what();
    }
}

// The CSV leaves as its rows are done, in grid order, and stops at the first
// run not done: what the writer holds is never the whole CSV.
TEST(SurveyCsv, RowsAreWrittenAsTheRunsBeforeThemAreDone) {
    QTemporaryDir dir;
    const QString path = dir.filePath("through");
    // The writer is given the descriptor's /dev/fd name, so its bytes reach the file at this path
    // and can be read while it still writes. The descriptor must stay open until the writer is
    // gone, which the inner block ensures.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const QString throughFd = QStringLiteral("/dev/fd/%1").arg(fd);

    SurveySettings settings;
    settings.Y.Values.assign(600, 0.5f);  // rows enough to fill a piece of the output many times
    settings.X.Values = {0.9f};
    // It has the same settings but is never started, so not even its first row is done.
    Survey notStarted(settings, 1);
    Survey survey(settings, 4);
    survey.Start();
    survey.Wait();
    const std::string whole = SurveyCsv(survey);
    {
        SurveyCsvWriter writer(throughFd);
        writer.WriteFinished(notStarted);
        EXPECT_EQ(ReadAll(path).size(), 0) << "no row is done, and the header waits for them";
        // The first call sent nothing, so the same writer can go on with the finished survey and
        // begin at the header.
        writer.WriteFinished(survey);
        const std::string sent = ReadAll(path).toStdString();
        // The end of the text may still wait in the writer until Finish, so the test asks for more
        // than half and compares what was sent as a prefix.
        EXPECT_GT(sent.size(), whole.size() / 2) << "the rows left before the file was finished";
        EXPECT_EQ(sent, whole.substr(0, sent.size()));
        writer.Finish(survey);
    }
    ::close(fd);
    EXPECT_EQ(ReadAll(path).toStdString(), whole);
}

// ---------------------------------------------------------------- map

TEST(SurveyMap, ViridisEndsAndMiddle) {
    EXPECT_EQ(FractionColour(0.0), QColor(68, 1, 84));
    EXPECT_EQ(FractionColour(0.5), QColor(38, 130, 142));
    EXPECT_EQ(FractionColour(1.0), QColor(253, 231, 37));
    // A fraction above 1 is held at the last colour.
    EXPECT_EQ(FractionColour(2.0), FractionColour(1.0));
    // Lightness climbs all the way, so the scale reads in grey too.
    double last = -1.0;
    for (int i = 0; i <= 100; ++i) {
        const double lightness = FractionColour(i / 100.0).lightnessF();
        // The margin allows a step to be slightly darker than the one before, by less than 0.02.
        // The start value of -1 lets the first colour pass.
        EXPECT_GT(lightness, last - 0.02) << i;
        last = lightness;
    }
}

TEST(SurveyMap, RateRunsUpMomentumAcrossAndEveryCellIsFoundAgain) {
    // Rows and columns differ in number, so a layout that swapped rate and momentum would show.
    const SurveyMapLayout layout(3, 4);
    // Image y grows downwards, so the larger top is the lower cell.
    EXPECT_GT(layout.CellRect(0, 0).top(), layout.CellRect(2, 0).top());    // the first rate at the bottom
    EXPECT_LT(layout.CellRect(0, 0).left(), layout.CellRect(0, 3).left());  // the first momentum at the left
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t m = 0; m < 4; ++m) {
            const QRect cell = layout.CellRect(r, m);
            EXPECT_TRUE(layout.Plot().contains(cell));
            EXPECT_EQ(layout.CellAt(cell.topLeft()), std::make_pair(r, m));
            // QRect's bottomRight is the last pixel inside the rectangle, so both corners must
            // lead back to this cell and not to a neighbour.
            EXPECT_EQ(layout.CellAt(cell.bottomRight()), std::make_pair(r, m));
        }
    }
    EXPECT_FALSE(layout.CellAt(layout.Plot().topLeft() - QPoint(1, 1)));
    EXPECT_FALSE(layout.Legend().intersects(layout.Plot()));
    EXPECT_TRUE(QRect(QPoint(0, 0), layout.ImageSize()).contains(layout.Legend()));
}

TEST(SurveyMap, CellsShowTheirFractionAndRaisedCellsAreCrossed) {
    const SurveySettings settings = TinyGrid();
    Survey survey(settings, 2);
    survey.Start();
    survey.Wait();
    const QImage map = RenderSurveyMap(survey);
    const SurveyMapLayout layout(2, 2);
    // The pixels below are read at places taken from the layout, so a map of another size must end
    // the test first.
    ASSERT_EQ(map.size(), layout.ImageSize());
    // 0.5 converges from the start values on both seeds; 1e30 raises at once.
    for (std::size_t m = 0; m < 2; ++m) {
        const QRect learned = layout.CellRect(0, m);
        EXPECT_EQ(QColor(map.pixel(learned.center())), FractionColour(1.0));
        EXPECT_EQ(QColor(map.pixel(learned.topLeft() + QPoint(2, 2))), FractionColour(1.0));
        const QRect raised = layout.CellRect(1, m);
        // None of two seeds converged, so the cell has the colour of 0; this point near the corner
        // lies clear of the cross.
        EXPECT_EQ(QColor(map.pixel(raised.topLeft() + QPoint(2, 2))), FractionColour(0.0));
        EXPECT_NE(QColor(map.pixel(raised.center())), FractionColour(0.0)) << "the cross goes through the centre";
    }
}

TEST(SurveyMap, CellsNotRunYetAreGrey) {
    Survey survey(TinyGrid(), 1);  // never started
    const QImage map = RenderSurveyMap(survey);
    const SurveyMapLayout layout(2, 2);
    // The grey differs from the colour of fraction 0, so a cell still waiting is not taken for one
    // where no run converged.
    EXPECT_EQ(QColor(map.pixel(layout.CellRect(1, 1).center())), QColor(200, 200, 200));
}

// A grid of a million rates and one momentum is allowed (a million runs), but
// its map would be an image of gigabytes: it is refused before any is made.
TEST(SurveyMap, AnAxisTooLongToDrawIsRefusedAndTheLongestIsDrawn) {
    SurveySettings settings;
    settings.X.Values = {0.0f};
    settings.Y.Values.assign(kMostMapCells + 1, 1.0f);
    const Survey tooLong(settings, 1);  // never started
    try {
        RenderSurveyMap(tooLong);
        ADD_FAILURE() << "drew a map of " << settings.Y.Values.size() << " rates";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "a map draws at most 4,000 learning rates and 4,000 momenta, not 4,001 and 1");
    }
    // After the swap there is one rate and 4,001 momenta, so the limit is tested on the other axis
    // too.
    std::swap(settings.Y.Values, settings.X.Values);
    EXPECT_THROW(RenderSurveyMap(Survey(settings, 1)), Error);

    // One value fewer gives exactly kMostMapCells momenta, the longest axis still drawn.
    settings.X.Values.pop_back();
    const QImage longest = RenderSurveyMap(Survey(settings, 1));
    EXPECT_FALSE(longest.isNull());
    EXPECT_EQ(longest.size(), SurveyMapLayout(1, kMostMapCells).ImageSize());
}

}  // namespace
}  // namespace korvel
