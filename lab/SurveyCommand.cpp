// korvel-lab survey: train once for every learning rate, momentum and seed of
// a grid, on every core, and write the results as CSV and the map as PNG.
#include <QGuiApplication>
#include <QFile>
#include <QThread>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "config/Configuration.h"
#include "config/PatternsFile.h"
#include "config/SafeFile.h"
#include "engine/Errors.h"
#include "lab/CommandLine.h"
#include "lab/Subcommands.h"
#include "survey/SurveyRequest.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "survey/SurveyMap.h"

namespace korvel::lab {

namespace {

struct Options {
    SurveySettings Settings;
    int Threads = 0;
    QString Csv;
    QString Png;
    bool Quiet = false;
};

Options ReadOptions(const Arguments& arguments) {
    Options options;
    SurveySettings& settings = options.Settings;
    if (!arguments.IsSet("rates")) throw UsageError("--rates FROM:TO:COUNT is required");
    if (!arguments.IsSet("momenta")) throw UsageError("--momenta FROM:TO:COUNT is required");
    SurveyRequest request;
    request.Rates = arguments.Value("rates");
    request.Momenta = arguments.Value("momenta");
    request.Seeds = arguments.Value("seeds");
    request.FirstSeed = arguments.Value("first-seed");
    if (arguments.IsSet("converged-below")) request.ConvergedBelow = arguments.Value("converged-below");
    try {
        ReadSurveyRequest(request, SurveyRequestNames{}, settings);
        if (arguments.IsSet("threads"))
            options.Threads = static_cast<int>(ReadWholeNumber("--threads", arguments.Value("threads"), 1, 1024));
    } catch (const SurveyRequestError& error) {
        throw UsageError(error.what());
    }
    if (arguments.IsSet("config")) {
        try {
            LoadConfigurationFile(arguments.Value("config"), settings.Start);
        } catch (const Error& error) {
            throw InputError(error.what());
        }
    }
    try {
        PatternSet patterns = ChoosePatterns(arguments.Value("patterns"));
        settings.PatternsName = std::move(patterns.Name);
        settings.Rows = std::move(patterns.Rows);
    } catch (const PatternsError& error) {
        throw InputError(error.what());
    }
    options.Csv = QString::fromLocal8Bit(arguments.Value("csv"));
    options.Png = QString::fromLocal8Bit(arguments.Value("png"));
    // An empty name would otherwise mean "no output" and end in success with nothing written.
    if (arguments.IsSet("csv") && options.Csv.isEmpty()) {
        throw UsageError("--csv needs a file name, or - for standard output");
    }
    if (arguments.IsSet("png") && (options.Png.isEmpty() || options.Png == QLatin1String("-"))) {
        throw UsageError("--png needs a file name");
    }
    if (!options.Png.isEmpty()) {
        try {
            CheckMapSize(settings.Rates.size(), settings.Momenta.size());
        } catch (const Error& error) {
            throw UsageError(std::string("--png: ") + error.what());
        }
    }
    const std::string engine = arguments.Value("engine");
    if (engine == "lanes") {
        settings.Engine = SurveyEngine::Lanes;
    } else if (engine == "scalar") {
        settings.Engine = SurveyEngine::Scalar;
    } else {
        throw UsageError("--engine needs lanes or scalar, not '" + engine + "'");
    }
    options.Quiet = arguments.IsSet("quiet");
    return options;
}

std::string Duration(double seconds) {
    const auto s = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}

// One line on stderr, drawn over itself: the bar, runs done, runs per second, time left.
void DrawProgress(std::size_t done, std::size_t total, double seconds) {
    constexpr int kWidth = 30;
    const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    const int filled = static_cast<int>(fraction * kWidth);
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    const std::string left = rate > 0.0 ? Duration(static_cast<double>(total - done) / rate) + " left" : "";
    std::fprintf(stderr, "\r[%s%s] %zu/%zu runs, %.0f runs/s, %s\033[K", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), done, total, rate, left.c_str());
    std::fflush(stderr);
}

// Runs the survey to its end, drawing the progress when asked, and writes
// the CSV's rows as they are done, so that the CSV is never held whole.
void RunAll(Survey& survey, bool showProgress, SurveyCsvWriter* csv) {
    survey.Start();
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (survey.RunsDone() < survey.RunCount()) {
        if (showProgress) DrawProgress(survey.RunsDone(), survey.RunCount(), elapsed());
        if (csv != nullptr) csv->WriteFinished(survey);
        std::this_thread::sleep_for(std::chrono::milliseconds(showProgress ? 100 : 20));
    }
    survey.Wait();
    if (showProgress) {
        DrawProgress(survey.RunsDone(), survey.RunCount(), elapsed());
        std::fputc('\n', stderr);
    }
}

// An output on a standard stream that was closed would go to /dev/null.
void CheckOutputStream(const QString& file) {
    const int fd = file == QLatin1String("-") ? STDOUT_FILENO : DescriptorNamedBy(QFile::encodeName(file).toStdString());
    CheckStreamOpen(fd);
}

// Starting the offscreen platform can warn about the desktop session (no
// runtime folder when run as root, say); none of that concerns a command that
// only draws into an image, and a usage error must stay one line.
void DropStartupMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

int SurveyWith(const Arguments& arguments) {
    const Options options = ReadOptions(arguments);
    // Every output is made before the first run, so that one that cannot be
    // is known at once rather than after the work.
    std::optional<SurveyCsvWriter> csv;
    std::optional<SurveyMapWriter> png;
    if (!options.Csv.isEmpty()) {
        CheckOutputStream(options.Csv);
        csv.emplace(options.Csv);
    }
    if (!options.Png.isEmpty()) {
        CheckOutputStream(options.Png);
        png.emplace(options.Png);
    }
    Survey survey(options.Settings, options.Threads);
    RunAll(survey, !options.Quiet && isatty(STDERR_FILENO), csv ? &*csv : nullptr);
    if (csv) csv->Finish(survey);
    if (png) png->Write(survey);
    return kExitDone;
}

}  // namespace

const Command& SurveyCommandLine() {
    static const Command command{
        "survey",
        "train once for every learning rate, momentum and seed of a grid",
        "Trains the network once for every learning rate, momentum and seed of a grid, on every core, exactly as "
        "the trainer's Train XOR - 25K (or AND, ..., Custom) would from the same record and seed.\n"
        "A training-set CSV has the header Input1,Input2,ExpectedOutput and 1 to 16 rows of three values, read as "
        "the .kvl file reads its values.",
        {
            {"config", "FILE.kvl", "Start every run from this configuration (default: the start values)."},
            {"rates", "FROM:TO:COUNT", "Learning rates: COUNT values from FROM to TO."},
            {"momenta", "FROM:TO:COUNT", "Momenta: COUNT values from FROM to TO."},
            {"patterns", "NAME|FILE.csv",
             "Train on a truth table (xor, and, or, nand, nor, xnor; default xor) or the rows of FILE.csv.", "xor"},
            {"seeds", "N", "Seeds per cell (default 1).", "1"},
            {"first-seed", "S", "The first seed (default 1).", "1"},
            {"threads", "N",
             "Threads (default: one per core, here " + std::to_string(QThread::idealThreadCount()) + ")."},
            {"converged-below", "E",
             "A run has converged once every later error sum stays below E (default 1)."},
            {"csv", "FILE|-", "Write one row per run to FILE, or to standard output for -."},
            {"png", "FILE", "Write the map of the cells to FILE."},
            {"engine", "lanes|scalar",
             "Train many runs at once in SIMD lanes, or one by one in the scalar engine; both give the same results "
             "(default lanes).",
             "lanes"},
            {"quiet", "", "No progress bar."},
        }};
    return command;
}

int RunSurvey(int argc, char** argv) {
    // The map is drawn into an image, never shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QtMessageHandler previous = qInstallMessageHandler(DropStartupMessages);
    // Before the arguments are read: it takes Qt's own (-platform ...) out of them.
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(previous);
    return RunCommand(SurveyCommandLine(), argc, argv, SurveyWith);
}

}  // namespace korvel::lab
