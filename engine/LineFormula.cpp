#include "engine/LineFormula.h"

#include <cmath>
#include <string_view>

#include "engine/Network.h"

namespace korvel {

namespace {

// Operands come as wide values; every one that the engine read was a single
// (but a derivative), so it is narrowed back before it is used as one.
float F(long double value) { return static_cast<float>(value); }

long double Slope(long double output) {
    const float o = F(output);
    return (long double)o * (1.0L - o);
}

}  // namespace

std::optional<long double> WorkLine(const TraceStep& step, std::span<const long double> x) {
    const std::size_t n = x.size();
    const bool textbook = step.operands[0] != "DrvSigmoid(net)";
    switch (step.kind) {
        case TraceKind::NetInput:
            if (n != 6) return std::nullopt;
            return (long double)F(x[0]) * F(x[1]) + (long double)F(x[2]) * F(x[3]) + (long double)F(x[4]) * F(x[5]);
        case TraceKind::Output:
            if (n != 1) return std::nullopt;
            return sigmoid(F(x[0]));
        case TraceKind::ErrorTerm:
            if (step.name == "OutError") {
                if (textbook && n == 2) return ((long double)F(x[0]) - F(x[1])) * Slope(x[1]);
                if (!textbook && n == 3) return x[0] * ((long double)F(x[1]) - F(x[2]));
                return std::nullopt;
            }
            if (n != 3) return std::nullopt;
            // the hidden node's derivative: Korvel's wide σ′, or o(1 − o) of its output
            return (textbook ? Slope(x[0]) : x[0]) * F(x[1]) * F(x[2]);
        case TraceKind::Delta:
            if (n == 3) return (long double)F(x[0]) * F(x[1]) * F(x[2]);
            if (n == 5) return (long double)F(x[0]) * F(x[1]) * F(x[2]) + (long double)F(x[3]) * F(x[4]);
            return std::nullopt;
        case TraceKind::WeightChange:
            if (n == 4) return (long double)F(x[0]) * F(x[1]) + F(x[2]) + F(x[3]);
            if (n == 2) return (long double)F(x[0]) + F(x[1]);
            return std::nullopt;
        case TraceKind::OldDelta:
            if (n != 1) return std::nullopt;
            return F(x[0]);
        case TraceKind::ErrorPoint:
            if (n == 2) {
                const long double d = (long double)F(x[0]) - F(x[1]);
                return d * d;
            }
            if (n != 1) return std::nullopt;
            if (step.name == "GraphPoint") return std::trunc((long double)F(x[0]));
            return 200.0L * F(x[0]);
        case TraceKind::Sample: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace korvel
