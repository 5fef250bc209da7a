// korvel-lab map: what the network outputs over the square of inputs, drawn
// as the Network window draws it, into a PNG.
#include <memory>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "engine/Errors.h"
#include "files/OutputFile.h"
#include "files/SafeFile.h"
#include "engine/Network.h"
#include "engine/Training.h"
#include "lab/CommandLine.h"
#include "lab/NetworkOptions.h"
#include "lab/OffscreenApplication.h"
#include "lab/Subcommands.h"
#include "picture/InputSquare.h"

namespace korvel::lab {

namespace {

constexpr int kMaxTrainings = 40;
constexpr int kMaxSide = 4096;

QSize ReadSize(const std::string& text) {
    // Split at the first x: 840x630 gives 840 and 630. In 840x630x2 the second part is 630x2,
    // which is refused because a number must fill its whole text.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) throw UsageError("--size '" + text + "' is not WIDTHxHEIGHT");
    return {ReadWholeOption("size", text.substr(0, x), 100, kMaxSide),
            ReadWholeOption("size", text.substr(x + 1), 100, kMaxSide)};
}

// Training needs a listener to report to, but the map uses just the state the network ends in.
class Ignore final : public TrainingListener {
public:
    void Report(const TrainingReport&) override {}
    void Finished() override {}
};

// Gives a failure to open the same wording as a failure to write later on, and makes it an Error,
// so that RunCommand ends with status 1.
std::unique_ptr<SafeFileWriter> OpenPng(const std::string& name) {
    try {
        return OpenOutputFile(name);
    } catch (const FileError& error) {
        throw Error("Cannot save map to '" + name + "': " + error.what());
    }
}

int MapWith(const Arguments& arguments) {
    if (!arguments.IsSet("png")) throw UsageError("--png is missing: the file the map is written to");
    const std::string png = arguments.Value("png");
    // CheckNamedFiles would take "-" as standard output, so it has to be refused here, along with
    // the empty name that --png= gives.
    if (png.empty() || png == "-") throw UsageError("--png needs a file name");
    const QSize size = ReadSize(arguments.Value("size"));
    const int trainings = ReadWholeOption("train", arguments.Value("train"), 0, kMaxTrainings);
    // The seed has a default, so its value cannot tell whether the user gave one; IsSet can.
    if (arguments.IsSet("seed") && trainings == 0) throw UsageError("--seed is only for --train");
    const std::uint32_t seed = ReadSeedOption("seed", arguments.Value("seed"));

    NetworkState net = ReadStartState(arguments);
    const TrainingSet set = ReadTrainingSet(arguments);
    // The picture must not replace a file it was made from, nor go to a
    // standard output that was closed, as for every command.
    std::vector<NamedFile> files;
    if (arguments.IsSet("config")) files.push_back({"config", arguments.Value("config"), false});
    // The name of a truth table is no file and cannot clash, so the option is listed only for a
    // custom set.
    if (set.name == kCustomSetName) files.push_back({"patterns", arguments.Value("patterns"), false});
    files.push_back({"png", png, true});
    CheckNamedFiles(files);
    // Opened before any training, so a map that cannot be written is known at once.
    const std::unique_ptr<SafeFileWriter> out = OpenPng(png);
    Random random;
    // Seeded once, outside the loop: seeding again for each training would start the same picks
    // over. With no trainings the generator goes unused.
    random.Seed(seed);
    Ignore ignore;
    // A run that raises is an error of the command, as in trace: no map of a half-made step.
    for (int k = 0; k < trainings; ++k) TrainRows(net, random, ignore, set.rows);

    // The picture is encoded in memory first, so a failure of the encoder is raised before
    // anything has been handed to the output file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(RenderInputSquarePicture(net, set.rows, size))) {
        throw Error("Cannot save map to '" + png + "': " + writer.errorString().toStdString());
    }
    try {
        out->Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        // Comes last, once the whole picture has been written; an error in either step gives the
        // same message.
        out->Commit();
    } catch (const FileError& writeError) {
        throw Error("Cannot save map to '" + png + "': " + writeError.what());
    }
    return kExitDone;
}

}  // namespace

const Command& MapCommandLine() {
    // Built at the first call and kept to the program's end, which the pointer held by Arguments
    // needs. The defaults in the rows go through the same readers as typed values, so they must be
    // valid for them: "840x630" has to pass ReadSize.
    static const Command command{
        "map",
        "draw what the network outputs over the square of inputs",
        "Draws the output node's value at every input pair of the square 0 ... 1 x 0 ... 1, as the Network window "
        "does: each point the forward pass of that pair, with the threshold bands (below 0.2, above 0.8, between), "
        "the rows of the training set marked right or wrong, and a small map of each hidden node with the line "
        "where its output is 0.5, the trainer's decision line.",
        {
            {"png", "FILE", "Write the picture to FILE (PNG)."},
            ConfigOption(),
            SetOption(),
            PatternsOption("The training set whose rows are marked"),
            {"train", "K",
             "First train K times in a row on the training set, as K clicks of the training button (0 to " +
                 std::to_string(kMaxTrainings) + "; default 0).",
             "0"},
            {"seed", "S", "For --train: seed the generator that picks the rows with S (default 1).", "1"},
            {"size", "WIDTHxHEIGHT", "The picture's size in pixels (default 840x630).", "840x630"},
        }};
    return command;
}

int RunMap(int argc, char** argv) {
    // Made before the arguments are read, so --help starts it as well, and held until RunCommand
    // returns, so that it exists throughout the drawing.
    const auto app = MakeOffscreenApplication();
    return RunCommand(MapCommandLine(), argc, argv, MapWith);
}

}  // namespace korvel::lab
