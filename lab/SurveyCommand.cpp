// korvel-lab survey: train once for every learning rate, momentum and seed of
// a grid, on every core, and write the results as CSV and the map as PNG.
#include <QFile>
#include <QThread>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "config/Configuration.h"
#include "config/PatternsFile.h"
#include "files/SafeFile.h"
#include "engine/Errors.h"
#include "engine/TruthTables.h"
#include "lab/CommandLine.h"
#include "lab/OffscreenApplication.h"
#include "lab/Subcommands.h"
#include "survey/SurveyRequest.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "surveymap/SurveyMap.h"
#include "surveymap/SurveyMapFile.h"
#include "text/NumberText.h"

namespace korvel::lab {

namespace {

// What ReadOptions makes of the arguments: the survey's own settings, and what SurveyWith needs
// around them. An empty Csv or Png means that output is not wanted.
struct Options {
    SurveySettings Settings;
    // 0 when --threads is not given; the option itself starts at 1.
    int Threads = 0;
    QString Csv;
    QString Png;
    MapKind Show = MapKind::Converged;
    bool Quiet = false;
};

// --x or --y: NAME=FROM:TO:COUNT, split at the first '='.
void ReadAxisOption(const Arguments& arguments, std::string_view option, std::string& name, std::string& values) {
    // The parts are passed on unchecked, even when empty; they are judged with the rest of the
    // request in ReadSurveyRequest.
    const std::string text = arguments.Value(option);
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        throw UsageError("--" + std::string(option) + " needs NAME=FROM:TO:COUNT, not '" + text + "'");
    }
    name = text.substr(0, equals);
    values = text.substr(equals + 1);
}

// The axes: --y and --x, or their short forms --rates (up) and --momenta
// (across), never a mix. An axis not given takes the default axis that the
// other does not name, so "--x LearningRate=..." puts the momenta up.
void ReadAxes(const Arguments& arguments, SurveyRequest& request, SurveyRequestNames& names) {
    // One name of each form is enough to report a mix, so --rates is named ahead of --momenta and
    // --x ahead of --y.
    const char* shortForm = arguments.IsSet("rates") ? "rates" : arguments.IsSet("momenta") ? "momenta" : nullptr;
    const char* longForm = arguments.IsSet("x") ? "x" : arguments.IsSet("y") ? "y" : nullptr;
    if (shortForm != nullptr && longForm != nullptr) {
        throw UsageError(std::string("--") + longForm + " cannot be given with --" + shortForm +
                         ", the short form of --y LearningRate=... --x Momentum=...");
    }
    if (arguments.IsSet("rates")) {
        request.Y = arguments.Value("rates");
        // The spelling the user typed travels with the values to ReadSurveyRequest. The short
        // forms leave the axis name in the request at its default.
        names.Y = "--rates";
    }
    if (arguments.IsSet("momenta")) {
        request.X = arguments.Value("momenta");
        names.X = "--momenta";
    }
    const bool y = arguments.IsSet("y");
    const bool x = arguments.IsSet("x");
    if (y) ReadAxisOption(arguments, "y", request.YName, request.Y);
    if (x) ReadAxisOption(arguments, "x", request.XName, request.X);
    // With --y Momentum=0:0.9:10 alone, the axis across becomes LearningRate with the default
    // rates. For another variable, such as Weight1, the axis across stays as the request has it.
    if (y && !x && request.YName == "Momentum") {
        request.XName = "LearningRate";
        request.X = kDefaultRates;
    }
    if (x && !y && request.XName == "LearningRate") {
        request.YName = "Momentum";
        request.Y = kDefaultMomenta;
    }
}

// --start random|values|FILE.kvl, or the older --config FILE.kvl.
void ReadStart(const Arguments& arguments, SurveySettings& settings) {
    if (arguments.IsSet("start") && arguments.IsSet("config")) {
        throw UsageError("--config cannot be given with --start; --start FILE.kvl says the same");
    }
    // --start has a default, so a survey given neither option starts from random.
    const std::string start = arguments.IsSet("config") ? arguments.Value("config") : arguments.Value("start");
    // The tests for --config keep its value a file name, even for a file called random or values.
    if (!arguments.IsSet("config") && start == "random") {
        settings.StartChoice = SurveyStart::Random;
    } else if (!arguments.IsSet("config") && start == "values") {
        settings.StartChoice = SurveyStart::Values;
    } else if (!arguments.IsSet("config") && start == "trainer") {
        // Refused by name, as the last branch would otherwise look for a file called trainer.
        throw UsageError("--start trainer: the trainer's record is there only in the window");
    } else {
        settings.StartChoice = SurveyStart::File;
        // Kept beside the loaded values because ReadOptions later compares this name with the
        // outputs.
        settings.StartFile = start;
        try {
            LoadConfigurationFile(start, settings.Start);
        } catch (const Error& error) {
            throw InputError(error.what());
        }
    }
}

// What --show calls each map.
constexpr std::array<WordRow<MapKind>, 3> kShowWords{{
    {MapKind::Converged, "converged"},
    {MapKind::Speed, "speed"},
    {MapKind::Outcomes, "outcomes"},
}};

MapKind ReadShow(const Arguments& arguments) {
    // The default is a word of the table, so this passes without --show and may run whether or not
    // a map is wanted.
    const std::string show = arguments.Value("show");
    if (const std::optional<MapKind> kind = FromWord(WordTable<MapKind>(kShowWords), show)) return *kind;
    throw UsageError("--show needs " + JoinedWords(WordTable<MapKind>(kShowWords)) + ", not '" + show + "'");
}

// Values are first gathered as text in a request, which ReadSurveyRequest turns into settings. The
// checks on axes, map size and file names use those settings, so they have to come after it.
Options ReadOptions(const Arguments& arguments) {
    Options options;
    SurveySettings& settings = options.Settings;
    SurveyRequest request;
    SurveyRequestNames names;
    ReadAxes(arguments, request, names);
    // Copied only when given: the row has no default, so Value would return an empty string and
    // wipe out what the request holds. The same goes for --momentum and --converged-below, while
    // --trainings, --seeds and --first-seed have defaults and are copied as they are.
    if (arguments.IsSet("rate")) request.LearningRate = arguments.Value("rate");
    if (arguments.IsSet("momentum")) request.Momentum = arguments.Value("momentum");
    request.Trainings = arguments.Value("trainings");
    request.Seeds = arguments.Value("seeds");
    request.FirstSeed = arguments.Value("first-seed");
    if (arguments.IsSet("converged-below")) request.ConvergedBelow = arguments.Value("converged-below");
    try {
        ReadSurveyRequest(request, names, settings);
        if (arguments.IsSet("threads"))
            options.Threads = static_cast<int>(ReadWholeNumber("--threads", arguments.Value("threads"), 1, 1024));
    } catch (const SurveyRequestError& error) {
        // A request that cannot be read is a mistake in the arguments, so it gets the pointer to
        // --help as well.
        throw UsageError(error.what());
    }
    // A fixed value no run would use is a mistake worth saying, not a silent no-op.
    if (arguments.IsSet("rate") && settings.AxisOf(SurveyVariable::LearningRate) != nullptr) {
        throw UsageError("--rate has no use while an axis varies the learning rate");
    }
    if (arguments.IsSet("momentum") && settings.AxisOf(SurveyVariable::Momentum) != nullptr) {
        throw UsageError("--momentum has no use while an axis varies the momentum");
    }
    options.Show = ReadShow(arguments);
    // Asks IsSet because the value is not empty even when the option is absent.
    if (arguments.IsSet("show") && !arguments.IsSet("png")) throw UsageError("--show is for the map: give --png FILE");
    ReadStart(arguments, settings);
    try {
        settings.Set = ChoosePatterns(arguments.Value("patterns"));
    } catch (const PatternsError& error) {
        throw InputError(error.what());
    }
    // The arguments are bytes in the local encoding, while the writers take a QString. The clash
    // check below uses the bytes themselves.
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
            // Tested before the survey runs, as the map is written at the very end and the work
            // would be done by then.
            CheckMapSize(settings.Y, settings.X);
        } catch (const Error& error) {
            throw UsageError(std::string("--png: ") + error.what());
        }
    }
    const std::string engine = arguments.Value("engine");
    const std::optional<SurveyEngine> chosen = FromWord(EngineWords(), engine);
    if (!chosen) throw UsageError("--engine needs " + JoinedWords(EngineWords()) + ", not '" + engine + "'");
    settings.Engine = *chosen;
    options.Quiet = arguments.IsSet("quiet");
    std::vector<NamedFile> files;
    if (settings.StartChoice == SurveyStart::File) {
        // Names the option the user typed, so that a clash is reported in the same words.
        files.push_back({arguments.IsSet("config") ? "config" : "start", settings.StartFile, false});
    }
    if (settings.Set.name == kCustomSetName) files.push_back({"patterns", arguments.Value("patterns"), false});
    if (arguments.IsSet("csv")) files.push_back({"csv", arguments.Value("csv"), true});
    if (arguments.IsSet("png")) files.push_back({"png", arguments.Value("png"), true});
    // Waits until the start and the training set are settled, as they decide which inputs are
    // files, and still comes before SurveyWith opens an output.
    CheckNamedFiles(files);
    return options;
}

std::string Duration(double seconds) {
    // Rounded before it is split, so 59.6 seconds carries over to 1:00 instead of showing 0:60.
    // 3725.4 seconds becomes 3725, shown as 1:02:05.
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
    // A survey of no runs counts as complete, which also avoids a division by zero.
    const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    // Rounded down, so the bar is full only when all is done: 50 of 120 runs give 12.5, drawn as
    // 12 marks and 18 dots.
    const int filled = static_cast<int>(fraction * kWidth);
    const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
    // Before the first run is done the rate is 0 and no time is shown. The subtraction is
    // unsigned, so done must not exceed total.
    const std::string left = rate > 0.0 ? Duration(static_cast<double>(total - done) / rate) + " left" : "";
    // The carriage return goes back to the start of the line, and the closing sequence clears what
    // a longer line before it left behind.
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
    // Woken as runs finish (the progress at most every 100 ms), so the
    // command ends as soon as the last run does.
    for (std::size_t done = survey.RunsDone(); done < survey.RunCount() && !survey.IsCancelled();) {
        if (showProgress) DrawProgress(done, survey.RunCount(), elapsed());
        // Rows are written here, on the calling thread, between waits. Runs that finish during the
        // last wait are not passed on in this loop and are left to Finish in SurveyWith.
        if (csv != nullptr) csv->WriteFinished(survey);
        // The count returned is the next round's starting point; after a wait in which nothing
        // finished, the loop just draws again and waits on.
        done = survey.WaitForMoreThan(done, std::chrono::milliseconds(100));
    }
    survey.Wait();
    if (showProgress) {
        // The loop draws before it waits, so without this the line would stop short of the final
        // count. The newline then keeps later messages off it.
        DrawProgress(survey.RunsDone(), survey.RunCount(), elapsed());
        std::fputc('\n', stderr);
    }
}

int SurveyWith(const Arguments& arguments) {
    const Options options = ReadOptions(arguments);
    // Every output is made before the first run, so that one that cannot be
    // is known at once rather than after the work.
    // Only a map is drawn: a survey without one starts no graphical
    // application (its platform and fonts take longer than a small survey).
    std::unique_ptr<QGuiApplication> app;
    // Declared after the application, so both writers are destroyed before it.
    std::optional<SurveyCsvWriter> csv;
    std::optional<SurveyMapWriter> png;
    if (!options.Csv.isEmpty()) csv.emplace(options.Csv);
    if (!options.Png.isEmpty()) {
        app = MakeOffscreenApplication();
        // The application has to exist before the map writer is made.
        png.emplace(options.Png);
    }
    Survey survey(options.Settings, options.Threads);
    // The bar redraws itself with control characters, which would only clutter a file, so it needs
    // a terminal as well as the absence of --quiet.
    RunAll(survey, !options.Quiet && isatty(STDERR_FILENO), csv ? &*csv : nullptr);
    // Completes the CSV before the map is drawn, so an error in the map is raised after this step
    // is through.
    if (csv) csv->Finish(survey);
    if (png) png->Write(survey, options.Show);
    // A run that raised is an outcome in the results, not a failure of the command, so the status
    // is still 0.
    return kExitDone;
}

}  // namespace

const Command& SurveyCommandLine() {
    // The command keeps only a view of its description, so this text, put together at run time,
    // needs a static of its own, set up before the command. The help of an option is a string the
    // row owns and can be built in place.
    static const std::string description =
        "Trains the network once for every value of two axes and every seed, on every core, exactly as the "
        "trainer's Train XOR - 25K (or AND, ..., Custom) would from the same record and seed. With no option it "
        "makes the reference survey: 40 learning rates from 0.05 to 2 by 20 momenta from 0 to 0.95, 10 seeds "
        "each, every run from its own random start weights.\n"
        "An axis is one of LearningRate, Momentum, Weight1 ... Weight6 and BiasWeight3 ... BiasWeight5; a weight "
        "axis sets that start weight after the start is drawn or read, and the rate and momentum then come from "
        "--rate and --momentum.\n"
        "Each run gets an outcome: converged, falling (still falling when it ended), flat, or error (it raised; "
        "the survey goes on).\n"
        "A training-set CSV has the header Input1,Input2,ExpectedOutput and 1 to " +
        std::to_string(kMaxTrainingRows) + " rows of three values, read as the .kvl file reads its values.";
    static const Command command{
        "survey",
        "train once for every cell and seed of a grid of two settings",
        description,
        {
            {"start", "random|values|FILE.kvl",
             "Where each run starts: the start values with the nine weights drawn as Randomize Weights draws them "
             "when the clock reads the run's seed (random, the default), the start values, or a saved "
             "configuration.",
             "random"},
            {"config", "FILE.kvl", "The same as --start FILE.kvl."},
            {"y", "NAME=FROM:TO:COUNT",
             "The axis up the map (default " + SurveyRequest{}.YName + "=" + SurveyRequest{}.Y + ")."},
            {"x", "NAME=FROM:TO:COUNT",
             "The axis across the map (default " + SurveyRequest{}.XName + "=" + SurveyRequest{}.X + ")."},
            {"rates", "FROM:TO:COUNT", "Short for --y LearningRate=FROM:TO:COUNT."},
            {"momenta", "FROM:TO:COUNT", "Short for --x Momentum=FROM:TO:COUNT."},
            {"rate", "R",
             "The learning rate when no axis varies it (default " + ShortestNumber(NetworkState{}.LearningRate) + ")."},
            {"momentum", "M",
             "The momentum when no axis varies it (default " + ShortestNumber(NetworkState{}.Momentum) + ")."},
            {"trainings", "K",
             "Each run is K training runs of " + GroupedNumber(kSamplesPerRun) +
                 " samples in a row, as K clicks of the training button; the outcome counts over all of them (1 to " +
                 std::to_string(kMostTrainings) + ", default 1).",
             "1"},
            {"patterns", "NAME|FILE.csv",
             "Train on a truth table (" + TruthTableNames() + "; default " + std::string(TruthTables().front().name) +
                 ") or the rows of FILE.csv.",
             TruthTables().front().name},
            {"seeds", "N", "Seeds per cell (default " + std::string(kDefaultSeeds) + ").", kDefaultSeeds},
            {"first-seed", "S", "The first seed (default 1).", "1"},
            {"threads", "N",
             "Threads (default: one per core, here " + std::to_string(QThread::idealThreadCount()) + ")."},
            {"converged-below", "E", "A run has converged once every later error sum stays below E (default 1)."},
            {"csv", "FILE|-", "Write one row per run to FILE, or to standard output for -."},
            {"png", "FILE", "Write the map of the cells to FILE."},
            {"show", "converged|speed|outcomes",
             "What the map shows of a cell: the share of its runs that converged (the default), the median sample "
             "at which they converged, or the shares of the four outcomes.",
             "converged"},
            {"engine", "lanes|scalar",
             "Train many runs at once in SIMD lanes, or one by one in the scalar engine; both give the same results "
             "(default lanes).",
             "lanes"},
            {"quiet", "", "No progress bar."},
        }};
    return command;
}

// Makes no application itself: SurveyWith does so when a map is wanted, so --help and usage errors
// do without one.
int RunSurvey(int argc, char** argv) { return RunCommand(SurveyCommandLine(), argc, argv, SurveyWith); }

}  // namespace korvel::lab
