#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <string_view>
#include <vector>

#include "engine/RunOutcome.h"

namespace korvel {

// The map's colours. Both sequential scales come from the perceptually even
// family made for readers with any colour vision: lightness rises steadily
// along each, so order reads even where hue does not.
// The share converged, 0 (none, dark purple) ... 1 (all, yellow): viridis.
QColor FractionColour(double fraction);
// How late the converged runs converged, 0 (at once, pale yellow) ... 1 (at
// the end of the run, near black): magma, reversed so that fast is light as
// "all converged" is light.
QColor SpeedColour(double fraction);
// The four outcomes, from Okabe and Ito's palette for colour-blind readers:
// converged blue, still falling sky blue, flat yellow, error vermillion.
// Each pair stays apart under deuteranopia, protanopia and tritanopia.
QColor OutcomeColour(RunOutcome outcome);
// The four outcomes in the order a cell and the legend show them.
inline constexpr std::array<RunOutcome, 4> kMapOutcomes{RunOutcome::Converged, RunOutcome::Falling, RunOutcome::Flat,
                                                        RunOutcome::Stopped};
// "converged", "still falling", "flat", "error": the legend's words.
std::string_view OutcomeCaption(RunOutcome outcome);
// A cell none of whose runs has finished: plain grey in every kind.
QColor NotRunColour();
// Speed: a cell where none converged, light grey under a darker hatch.
QColor NoneConvergedColour();
QColor HatchColour();
// Dark ink on the light end of a scale, light ink on the dark end.
QColor InkOn(const QColor& colour);

// A value an axis marks, and its text.
struct AxisTick {
    double Value = 0.0;
    QString Text;
};

// Round ticks between low and high (either order): every multiple of a step
// of 1, 2 or 5 times a power of ten, the smallest step for which fits(step,
// ticks) holds. Each text carries the digits the step needs and no more
// ("0.2", "1.5", "-0.05", "25,000"). Empty when no step fits.
template <typename Fits>
std::vector<AxisTick> RoundTicks(double low, double high, Fits fits);

// The ticks for one step; the building block of RoundTicks.
std::vector<AxisTick> TicksAtStep(double low, double high, double step);
// The first candidate step RoundTicks tries for a span: a thousandth of it, rounded down to 1, 2 or 5 x 10^k.
double SmallestRoundStep(double span);
// The next candidate after step: 1 -> 2 -> 5 -> 10.
double NextRoundStep(double step);

template <typename Fits>
std::vector<AxisTick> RoundTicks(double low, double high, Fits fits) {
    const double span = high > low ? high - low : low - high;
    if (!(span > 0.0) || !(span < 1e300)) return {};
    for (double step = SmallestRoundStep(span); step <= span * 10.0; step = NextRoundStep(step)) {
        std::vector<AxisTick> ticks = TicksAtStep(low, high, step);
        if (!ticks.empty() && fits(step, ticks)) return ticks;
    }
    return {};
}

}  // namespace korvel
