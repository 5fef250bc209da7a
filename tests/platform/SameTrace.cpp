// What korvel-lab's trace shows, made by the engine and the text alone: the
// trace of a Cycle from the program's start record, in text, CSV and JSON,
// and a training run from a random start, its every report, its last
// sample's trace and the record it leaves. Every build runs it against
// trace.txt, which the x86 build made, so a build elsewhere (ARM64,
// WebAssembly) that gives one byte more or less fails.
//
//   same_trace            prints it
//   same_trace --check F  compares it with file F, and names the first line that differs
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "text/FieldNumber.h"
#include "text/NumberText.h"
#include "text/TraceText.h"

namespace {

using namespace korvel;

struct Reports : TrainingListener {
    std::string lines;
    void Report(const TrainingReport& r) override {
        lines += "report " + std::to_string(r.SampleIndex) + " " + FormatFieldNumber(r.ErrorSum, U'.') + " " +
                 ShortestNumber(r.ErrorSum) + "\n";
    }
    void Finished() override { lines += "finished\n"; }
};

std::string Output() {
    std::string out;
    NetworkState net;
    net.Input1 = 1.0f;
    net.ExpectedOutput = 1.0f;
    Trace cycle;
    Cycle(
        net, [&out](int point) { out += "error point " + std::to_string(point) + "\n"; }, cycle);
    const std::vector<TracedCommand> cycleCommand{TracedCommand{NetworkCommand::Cycle, 0, &cycle}};
    out += TraceText(cycleCommand) + TraceCsv(cycleCommand) + TraceJson(cycleCommand) + "\n";

    NetworkState run;
    Random random;
    RandomizeWeights(run, random, 986);
    Reports reports;
    Trace last;
    TrainXor(run, random, reports, last);
    out += reports.lines + TraceText({TracedCommand{NetworkCommand::Train, 0, &last}});
    out += "record";
    for (const TrainableWeight& weight : kTrainableWeights) out += " " + ShortestNumber(run.*weight.weight.field);
    for (float v : {run.Output5, run.OutError}) out += " " + ShortestNumber(v);
    return out + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = Output();
    if (argc == 1) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    if (argc != 3 || std::strcmp(argv[1], "--check") != 0) {
        std::fputs("usage: same_trace [--check FILE]\n", stderr);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected == out) return 0;
    std::istringstream a(expected), b(out);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA)), moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) break;
        if (lineA != lineB || moreA != moreB) {
            std::fprintf(stderr, "line %d differs:\n  expected: %s\n  here:     %s\n", line,
                         moreA ? lineA.c_str() : "(end)", moreB ? lineB.c_str() : "(end)");
            break;
        }
    }
    return 1;
}
