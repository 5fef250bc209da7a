/*
 * Works out the map's colours and the round ticks of its axes. Both colour scales mix linearly
 * between nine anchors. For ticks, RoundTicks in the header starts at SmallestRoundStep, has
 * TicksAtStep list the multiples of that step with their texts, and climbs with NextRoundStep
 * until the caller's test accepts a list. No state is kept between calls.
 */
#include "surveymap/MapScales.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "text/NumberText.h"

namespace korvel {

namespace {

using Anchors = std::array<std::array<int, 3>, 9>;

// Nine evenly spaced points of a scale, linearly between them.
QColor Interpolate(const Anchors& anchors, double fraction) {
    // Fractions outside 0 ... 1 take the end colours. 0.3 gives 2.4, which is anchor 2 mixed with
    // 40% of anchor 3.
    const double at = std::clamp(fraction, 0.0, 1.0) * (anchors.size() - 1);
    // Capped at the last but one anchor: a fraction of 1 gives low 7 and t 1, the last colour
    // exactly, without reading past the array.
    const auto low = std::min(static_cast<std::size_t>(at), anchors.size() - 2);
    const double t = at - static_cast<double>(low);
    const auto mix = [&](int c) {
        return static_cast<int>(std::lround(anchors[low][c] + t * (anchors[low + 1][c] - anchors[low][c])));
    };
    return QColor(mix(0), mix(1), mix(2));
}

constexpr Anchors kViridis = {{{68, 1, 84},
                               {72, 40, 120},
                               {62, 73, 137},
                               {49, 104, 142},
                               {38, 130, 142},
                               {31, 158, 137},
                               {53, 183, 121},
                               {110, 206, 88},
                               {253, 231, 37}}};

constexpr Anchors kMagma = {{{0, 0, 4},
                             {28, 16, 68},
                             {79, 18, 123},
                             {129, 37, 129},
                             {181, 54, 122},
                             {229, 80, 100},
                             {251, 135, 97},
                             {254, 194, 135},
                             {252, 253, 191}}};

// A value in fixed notation with this many decimals, in the C locale whatever
// the program's own ("0.25", not "0,25").
std::string Fixed(double value, int decimals) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    std::string result(text, end.ptr);
    // Rounding can leave a signed zero: -0.001 at two decimals comes out as "-0.00" and is
    // rewritten as "0.00".
    if (result.find_first_not_of("-0.") == std::string::npos)
        return decimals > 0 ? "0." + std::string(decimals, '0') : "0";
    return result;
}

QString TickText(double value, double step) {
    // The decimal place of the step's leading digit: 0.05 gives -2, so two decimals. The small
    // addition keeps a power of ten whose logarithm lands just under a whole number from dropping
    // a place.
    const int power = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    // Whole thousands are grouped as the hover text groups them; beyond a
    // million, or below a millionth, the power of ten says it shorter.
    if (power >= 0 && power < 7 && std::fabs(value) < 1e9) {
        return QString::fromStdString(GroupedNumber(static_cast<std::int64_t>(std::llround(value))));
    }
    if (power < 0 && power >= -6) return QString::fromStdString(Fixed(value, -power));
    // Zero has no logarithm, so it must leave before the next line.
    if (value == 0.0) return QStringLiteral("0");
    // The digits reach down to the step's own place: 2.5e8 at a step of 5e7 has magnitude 8 and
    // power 7, so one decimal. A value smaller than the step gets none.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value)) + 1e-9));
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, std::max(0, magnitude - power));
    return QString::fromLatin1(text, static_cast<qsizetype>(end.ptr - text));
}

}  // namespace

QColor FractionColour(double fraction) { return Interpolate(kViridis, fraction); }

QColor SpeedColour(double fraction) { return Interpolate(kMagma, 1.0 - fraction); }

QColor OutcomeColour(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Converged:
            return QColor(0, 114, 178);
        case RunOutcome::Falling:
            return QColor(86, 180, 233);
        case RunOutcome::Flat:
            return QColor(240, 228, 66);
        case RunOutcome::Stopped:
            return QColor(213, 94, 0);
    }
    return Qt::black;
}

std::string_view OutcomeCaption(RunOutcome outcome) {
    return outcome == RunOutcome::Falling ? "still falling" : OutcomeWord(outcome);
}

QColor NotRunColour() { return QColor(200, 200, 200); }
QColor NoneConvergedColour() { return QColor(236, 236, 236); }
QColor HatchColour() { return QColor(150, 150, 150); }

QColor InkOn(const QColor& colour) { return colour.lightnessF() > 0.55 ? Qt::black : Qt::white; }

double SmallestRoundStep(double span) {
    // The span must be above zero, which RoundTicks checks. The result is a bare power of ten: a
    // span of 2 gives 0.002 and so starts at 0.001.
    const double least = span / 1000.0;
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    return power;
}

double NextRoundStep(double step) {
    // Without the small addition, 0.001 could be read as 10 times 0.0001; the function would then
    // return the same step and RoundTicks would not advance.
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double mantissa = std::round(step / power);
    if (mantissa < 1.5) return 2.0 * power;
    if (mantissa < 3.5) return 5.0 * power;
    return 10.0 * power;
}

std::vector<AxisTick> TicksAtStep(double low, double high, double step) {
    if (low > high) std::swap(low, high);
    std::vector<AxisTick> ticks;
    // A hair of slack, so an end that is itself round (0.95 worked in single) keeps its tick.
    const double slack = step * 1e-6;
    // Ticks are counted in whole steps: 0.05 to 2 at a step of 0.5 gives 1 to 4, so 0.5, 1, 1.5
    // and 2.
    const double first = std::ceil((low - slack) / step);
    const double last = std::floor((high + slack) / step);
    // Keeps a list to 1,000 ticks at most, and as a negation also turns away NaN. RoundTicks takes
    // the empty list as a sign to try a wider step.
    if (!(last - first < 1000.0)) return ticks;
    for (double k = first; k <= last; k += 1.0) {
        // Multiplied afresh for each tick, so rounding errors do not add up along the axis.
        const double value = k * step;
        ticks.push_back({value, TickText(value, step)});
    }
    return ticks;
}

}  // namespace korvel
