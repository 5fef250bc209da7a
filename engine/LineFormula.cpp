#include "engine/LineFormula.h"

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/Textbook.h"
#include "engine/Topology.h"

namespace korvel {

namespace {

// Every operand the engine read was a single (but a derivative), so it is
// narrowed back before it is used as one.
float F(const Wide& value) { return static_cast<float>(value); }

Wide Slope(const Wide& output) {
    const float o = F(output);
    return (Wide)o * (Wide(1) - o);
}

}  // namespace

std::optional<Wide> WorkLine(const TraceStep& step, std::span<const Wide> x) {
    const std::size_t n = x.size();
    switch (step.kind) {
        case TraceKind::NetInput:
            if (n != 6) return std::nullopt;
            return (Wide)F(x[0]) * F(x[1]) + (Wide)F(x[2]) * F(x[3]) + (Wide)F(x[4]) * F(x[5]);
        case TraceKind::Output:
            if (n != 1) return std::nullopt;
            return Wide(sigmoid(F(x[0])));
        case TraceKind::ErrorTerm: {
            // The textbook's error terms take a node's rounded output and
            // work o(1 − o); Korvel's take the wide σ′ of its net input.
            const bool textbook = IsTextbookStep(step);
            if (step.node == NodeOf(Node::Output5).number) {
                if (textbook && n == 2) return ((Wide)F(x[0]) - F(x[1])) * Slope(x[1]);
                if (!textbook && n == 3) return x[0] * ((Wide)F(x[1]) - F(x[2]));
                return std::nullopt;
            }
            if (n != 3) return std::nullopt;
            // the hidden node's derivative: Korvel's wide σ′, or o(1 − o) of its output
            return (textbook ? Slope(x[0]) : x[0]) * F(x[1]) * F(x[2]);
        }
        case TraceKind::Delta:
            if (n == 3) return (Wide)F(x[0]) * F(x[1]) * F(x[2]);
            if (n == 5) return (Wide)F(x[0]) * F(x[1]) * F(x[2]) + (Wide)F(x[3]) * F(x[4]);
            return std::nullopt;
        case TraceKind::WeightChange:
            if (n == 4) return (Wide)F(x[0]) * F(x[1]) + F(x[2]) + F(x[3]);
            if (n == 2) return (Wide)F(x[0]) + F(x[1]);
            return std::nullopt;
        case TraceKind::OldDelta:
            if (n != 1) return std::nullopt;
            return Wide(F(x[0]));
        case TraceKind::ErrorPoint:
            if (n == 2) {
                const Wide d = (Wide)F(x[0]) - F(x[1]);
                return d * d;
            }
            if (n != 1) return std::nullopt;
            if (step.id == StepId::GraphPoint) {
                try {
                    return Wide(static_cast<long long>(TruncToInt64(F(x[0]))));
                } catch (const Error&) {
                    return std::nullopt;
                }
            }
            return Wide(200) * F(x[0]);
        case TraceKind::Sample:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace korvel
