// korvel-lab map as a user runs it: the picture it writes is the one the
// picture library draws for the same record and rows, and each mistake in
// the arguments is one line and exit status 2.
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <string>
#include <vector>

#include "config/PatternsFile.h"
#include "engine/Network.h"
#include "engine/Training.h"
#include "picture/InputSquare.h"
#include "tests/support/RunLab.h"

namespace korvel {
namespace {

using test::LabResult;

// Takes the arguments by value, so the command's name can be put in front without touching the
// caller's table.
LabResult RunMap(std::vector<std::string> args) {
    args.insert(args.begin(), "map");
    return test::RunLab(args);
}

std::string Scratch(const std::string& name) { return test::LabScratch() + "/" + name; }

// TrainRows needs a listener. This one does nothing, so the training leaves its mark on the record
// and the generator alone.
class Ignore final : public TrainingListener {
public:
    void Report(const TrainingReport&) override {}
    void Finished() override {}
};

// The expected picture is drawn in this process from a record built by hand, so no stored image
// has to be kept in step with the drawing code.
TEST(MapCommand, DrawsThePictureOfTheRecordItWasGiven) {
    const std::string kvl = Scratch("w.kvl");
    { std::ofstream(kvl) << "Weight5=-1.5\n"; }
    // Weight5 comes from the file and BiasInput from --set, so the second case fails if either
    // source overrides the whole record instead of its own value.
    NetworkState given;
    given.Weight5 = -1.5f;
    given.BiasInput = 0.75f;
    NetworkState trained;
    Random random;
    random.Seed(3);
    Ignore ignore;
    // Two calls on one record and one generator stand for --train 2: the second goes on from the
    // weights and the random state the first left. Seeding again in between would give a different
    // record.
    TrainRows(trained, random, ignore, ChoosePatterns("and").rows);
    TrainRows(trained, random, ignore, ChoosePatterns("and").rows);
    const struct {
        const char* name;
        std::vector<std::string> args;
        NetworkState net;
        std::string patterns;
        QSize size;
    } cases[] = {
        {"start values, default size", {}, NetworkState{}, "xor", QSize(840, 630)},
        {"a configuration and a --set",
         {"--config", kvl, "--set", "BiasInput=0.75", "--size", "400x300"},
         given,
         "xor",
         QSize(400, 300)},
        {"trained twice on AND, seed 3",
         {"--patterns", "and", "--train", "2", "--seed", "3", "--size", "560x420"},
         trained,
         "and",
         QSize(560, 420)},
    };
    for (const auto& c : cases) {
        // The cases share this file name. The ASSERT on the status keeps a failed run from being
        // judged by the picture of the case before it.
        const std::string png = Scratch("map.png");
        std::vector<std::string> args = {"--png", png};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const LabResult r = RunMap(args);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        const QImage written(QString::fromStdString(png));
        ASSERT_EQ(written.size(), c.size) << c.name;
        const QImage expected = RenderInputSquarePicture(c.net, ChoosePatterns(c.patterns).rows, c.size);
        // QImage's == also compares the pixel format, and a PNG may load in a format other than
        // the one it was drawn in, so the loaded image is converted first.
        EXPECT_TRUE(written.convertToFormat(QImage::Format_RGB32) == expected) << c.name;
    }
}

// A size is judged in two steps: '800' fails as a whole because it has no second number, while
// '50x50' has the right form and is refused for its first number, which is the part quoted.
TEST(MapCommand, MistakesAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "korvel-lab map: --png is missing: the file the map is written to"},
        {{"--png", "-"}, "korvel-lab map: --png needs a file name"},
        {{"--png", Scratch("m.png"), "--size", "800"}, "korvel-lab map: --size '800' is not WIDTHxHEIGHT"},
        {{"--png", Scratch("m.png"), "--size", "50x50"},
         "korvel-lab map: --size '50' is not a whole number from 100 to 4096"},
        {{"--png", Scratch("m.png"), "--train", "41"},
         "korvel-lab map: --train '41' is not a whole number from 0 to 40"},
        {{"--png", Scratch("m.png"), "--seed", "2"}, "korvel-lab map: --seed is only for --train"},
        {{"--png", Scratch("m.png"), "--set", "Weight9=1"},
         "korvel-lab map: --set: 'Weight9' is not a value of the network (for example Weight1, Input2, "
         "ExpectedOutput, LearningRate, OldDelta5)"},
    };
    for (const auto& c : cases) {
        const LabResult r = RunMap(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        // Compares the first line alone; whatever follows it on standard error is not checked
        // here.
        EXPECT_EQ(test::FirstLineOf(r.err), c.message);
    }
}

}  // namespace
}  // namespace korvel
