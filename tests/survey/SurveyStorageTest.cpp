// What a survey keeps of each run: a small record in memory, with no string,
// and the rest in its run file, read back exactly as the run made it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <filesystem>
#include <type_traits>

#include "survey/RunRecord.h"
#include "survey/RunResult.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "survey/SurveySettings.h"

namespace korvel {
namespace {

// A grid of ten million runs stays within 64 bytes a run, the window's share included.
TEST(SurveyStorage, ARunIsASmallRecordWithNoString) {
    EXPECT_LE(sizeof(RunRecord), 64u);
    EXPECT_LE(Survey::kBytesPerRun, 64u);
    // A std::string or a vector in it would make it neither.
    EXPECT_TRUE(std::is_trivially_copyable_v<RunRecord>);
    EXPECT_TRUE(std::is_trivially_destructible_v<RunRecord>);
}

// Every run read back is the run made directly: inputs, outcome, message,
// start and final weights, for runs that finished and runs that raised.
TEST(SurveyStorage, EveryRunReadsBackAsTheRunMadeDirectly) {
    SurveySettings settings = DefaultSurveySettings();
    settings.Y = {SurveyVariable::LearningRate, {0.5f, 1e30f, 2.0f}};  // the middle rate raises
    settings.X = {SurveyVariable::Weight5, {-3.0f, 0.25f}};
    settings.SeedCount = 3;
    settings.FirstSeed = 11;
    Survey survey(settings, 4);
    survey.Start();
    survey.Wait();
    ASSERT_EQ(survey.RunsDone(), survey.RunCount());
    const SurveyCsvShared shared = SurveyCsvSharedOf(settings);
    std::size_t raised = 0;
    for (std::size_t i = 0; i < survey.RunCount(); ++i) {
        SCOPED_TRACE(i);
        const RunResult direct = RunSurveyRun(settings, i);
        const RunResult kept = survey.Result(i);
        EXPECT_EQ(SurveyCsvRow(kept, shared), SurveyCsvRow(direct, shared));
        EXPECT_EQ(kept.Error, direct.Error);
        EXPECT_EQ(survey.ErrorMessage(survey.Record(i)), direct.Error);
        raised += kept.Raised();
    }
    EXPECT_EQ(raised, 6u);
    // Read in one go, the same.
    const std::vector<RunResult> all = survey.Results(0, survey.RunCount());
    ASSERT_EQ(all.size(), survey.RunCount());
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(SurveyCsvRow(all[i], shared), SurveyCsvRow(survey.Result(i), shared));
    }
}

// The run file is where TMPDIR says, not always in /tmp, and never on a
// standard stream's number: with standard input closed, the next number the
// system hands out is 0.
TEST(SurveyStorage, TheRunFileIsInTmpdirAboveTheStandardStreams) {
    QTemporaryDir dir;
    const QByteArray before = qgetenv("TMPDIR");
    ::setenv("TMPDIR", dir.path().toLocal8Bit().constData(), 1);
    const int savedInput = ::dup(0);
    ::close(0);
    SurveySettings settings = DefaultSurveySettings();
    settings.Y = {SurveyVariable::LearningRate, {0.5f}};
    settings.X = {SurveyVariable::Momentum, {0.9f}};
    settings.SeedCount = 1;
    int inTmpdir = -1;
    bool inputTaken = false;
    {
        Survey survey(settings, 1);
        inputTaken = ::fcntl(0, F_GETFD) != -1;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            const auto target = std::filesystem::read_symlink(entry.path(), error);
            if (!error && target.parent_path() == dir.path().toStdString()) {
                inTmpdir = std::stoi(entry.path().filename().string());
            }
        }
    }
    ::dup2(savedInput, 0);
    ::close(savedInput);
    before.isNull() ? ::unsetenv("TMPDIR") : ::setenv("TMPDIR", before.constData(), 1);
    EXPECT_FALSE(inputTaken);
    EXPECT_GT(inTmpdir, 2);
}

}  // namespace
}  // namespace korvel
