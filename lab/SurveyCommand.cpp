// korvel-lab survey: train once for every learning rate, momentum and seed of
// a grid, on every core, and write the results as CSV and the map as PNG.
#include <QCommandLineParser>
#include <QGuiApplication>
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
#include "lab/Subcommands.h"
#include "survey/SurveyRequest.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "survey/SurveyMap.h"

namespace korvel::lab {

namespace {

// A mistake in how the command was called; exit status 2.
class UsageError : public Error {
public:
    using Error::Error;
};

struct Options {
    SurveySettings Settings;
    int Threads = 0;
    QString Csv;
    QString Png;
    bool Quiet = false;
};

Options ReadOptions(const QCommandLineParser& parser) {
    Options options;
    SurveySettings& settings = options.Settings;
    if (!parser.isSet("rates")) throw UsageError("--rates FROM:TO:COUNT is required");
    if (!parser.isSet("momenta")) throw UsageError("--momenta FROM:TO:COUNT is required");
    SurveyRequest request;
    request.Rates = parser.value("rates").toStdString();
    request.Momenta = parser.value("momenta").toStdString();
    request.Seeds = parser.value("seeds").toStdString();
    request.FirstSeed = parser.value("first-seed").toStdString();
    if (parser.isSet("converged-below")) request.ConvergedBelow = parser.value("converged-below").toStdString();
    ReadSurveyRequest(request, SurveyRequestNames{}, settings);
    if (parser.isSet("threads"))
        options.Threads =
            static_cast<int>(ReadWholeNumber("--threads", parser.value("threads").toStdString(), 1, 1024));
    if (parser.isSet("config")) {
        // A file that cannot be read is the caller's mistake, like a wrong option.
        try {
            LoadConfigurationFile(parser.value("config").toStdString(), settings.Start);
        } catch (const Error& error) {
            throw UsageError(error.what());
        }
    }
    // A training set that cannot be had is the caller's mistake, like a wrong option.
    try {
        PatternSet patterns = ChoosePatterns(parser.value("patterns").toStdString());
        settings.PatternsName = std::move(patterns.Name);
        settings.Rows = std::move(patterns.Rows);
    } catch (const PatternsError& error) {
        throw UsageError(error.what());
    }
    options.Csv = parser.value("csv");
    options.Png = parser.value("png");
    // An empty name would otherwise mean "no output" and end in success with nothing written.
    if (parser.isSet("csv") && options.Csv.isEmpty()) {
        throw UsageError("--csv needs a file name, or - for standard output");
    }
    if (parser.isSet("png") && (options.Png.isEmpty() || options.Png == QLatin1String("-"))) {
        throw UsageError("--png needs a file name");
    }
    if (!options.Png.isEmpty()) {
        try {
            CheckMapSize(settings.Rates.size(), settings.Momenta.size());
        } catch (const Error& error) {
            throw UsageError(std::string("--png: ") + error.what());
        }
    }
    const QString engine = parser.value("engine");
    if (engine == QLatin1String("lanes")) {
        settings.Engine = SurveyEngine::Lanes;
    } else if (engine == QLatin1String("scalar")) {
        settings.Engine = SurveyEngine::Scalar;
    } else {
        throw UsageError("--engine needs lanes or scalar, not '" + engine.toStdString() + "'");
    }
    options.Quiet = parser.isSet("quiet");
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

void RunAll(Survey& survey, bool showProgress) {
    survey.Start();
    if (!showProgress) {
        survey.Wait();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (survey.RunsDone() < survey.RunCount()) {
        DrawProgress(survey.RunsDone(), survey.RunCount(), elapsed());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    survey.Wait();
    DrawProgress(survey.RunsDone(), survey.RunCount(), elapsed());
    std::fputc('\n', stderr);
}

// Starting the offscreen platform can warn about the desktop session (no
// runtime folder when run as root, say); none of that concerns a command that
// only draws into an image, and a usage error must stay one line.
void DropStartupMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int RunSurvey(int argc, char** argv) {
    // The map is drawn into an image, never shown: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QtMessageHandler previous = qInstallMessageHandler(DropStartupMessages);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(previous);
    QGuiApplication::setApplicationName(QString::fromLocal8Bit(argv[0]));
    QGuiApplication::setApplicationVersion(QStringLiteral(KORVEL_VERSION));
    const std::string name = argv[0];

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Trains the network once for every learning rate, momentum and seed of a grid, on every core,\n"
        "exactly as the trainer's Train XOR - 25K (or AND, ..., Custom) would from the same record and seed.\n"
        "A training-set CSV has the header Input1,Input2,ExpectedOutput and 1 to 16 rows of three values,\n"
        "read as the .kvl file reads its values.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {"config", "Start every run from this configuration (default: the start values).", "FILE.kvl"},
        {"rates", "Learning rates: COUNT values from FROM to TO.", "FROM:TO:COUNT"},
        {"momenta", "Momenta: COUNT values from FROM to TO.", "FROM:TO:COUNT"},
        {"patterns", "Train on a truth table (xor, and, or, nand, nor, xnor; default xor) or the rows of FILE.csv.",
         "NAME|FILE.csv", "xor"},
        {"seeds", "Seeds per cell (default 1).", "N", "1"},
        {"first-seed", "The first seed (default 1).", "S", "1"},
        {"threads", "Threads (default: one per core, here " + QString::number(QThread::idealThreadCount()) + ").", "N"},
        {"converged-below", "A run has converged once every later error sum stays below E (default 1).", "E"},
        {"csv", "Write one row per run to FILE, or to standard output for -.", "FILE|-"},
        {"png", "Write the map of the cells to FILE.", "FILE"},
        {"engine", "Train many runs at once in SIMD lanes, or one by one in the scalar engine; both give the same results (default lanes).",
         "lanes|scalar", "lanes"},
        {"quiet", "No progress bar."},
    });
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet("help")) parser.showHelp(0);
    if (parser.isSet("version")) parser.showVersion();
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s: unexpected argument '%s'\n", name.c_str(),
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }

    std::optional<Options> options;
    try {
        options = ReadOptions(parser);
    } catch (const Error& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 2;
    }
    try {
        Survey survey(options->Settings, options->Threads);
        RunAll(survey, !options->Quiet && isatty(STDERR_FILENO));
        if (!options->Csv.isEmpty()) SaveSurveyCsv(options->Csv, survey);
        if (!options->Png.isEmpty()) SaveSurveyMap(options->Png, survey);
    } catch (const Error& error) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
        return 1;
    }
    return 0;
}

}  // namespace korvel::lab
