/*
 * Turns a map's data into rectangles, lines and text boxes in image pixels, without painting
 * anything. Build picks the cell size, then places the axes, the mark, the legend and the title;
 * the stages share the lists of texts, swatches and tick lines and read what earlier ones left
 * there. AxisLine converts values to distances along an axis, for the ticks as for later lookups,
 * so labels and marks agree. Once built, CellRect and CellAt convert between cell indices and
 * pixels.
 */
#include "surveymap/SurveyMapLayout.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <functional>

#include "surveymap/MapScales.h"
#include "text/NumberText.h"

namespace korvel {

namespace {

// The least margins: what today's reference map has, so its look stays.
constexpr int kLeastLeft = 78;
// The plot is first laid out at this top; LayOutTitle then moves everything but the title down if
// the title needs more room.
constexpr int kLeastTop = 44;
constexpr int kLeastBottom = 62;
constexpr int kLeastLegend = 170;
constexpr int kLeastHeightBelowTop = 260;
constexpr int kLeastWidth = 460;  // room for a two-line title over a one-cell grid
constexpr int kEdge = 6;
constexpr int kFontPixels = 12;
constexpr int kSmallestTitlePixels = 9;
constexpr int kTickLength = 4;
constexpr int kTickGap = 3;  // between a tick's stroke and its label
constexpr int kSwatch = 18;
constexpr int kSwatchPitch = 24;
constexpr int kBarHeight = 160;
constexpr std::uint32_t kMostSwatches = 10;

// The two spare pixels are part of the box widths and of the fit tests alike, so a text that
// passed a test also fits its box.
int TextWidth(const QFontMetrics& metrics, const QString& text) { return metrics.horizontalAdvance(text) + 2; }

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The values of an axis as a line of cell centres: pixel 0 is the plot's
// start edge (top for the upward axis, left for the other).
class AxisLine {
public:
    AxisLine(const std::vector<float>& values, int cell, bool upward)
        : Values(values), Cell(cell), Upward(upward), monotonic_(RisingOrFalling(values)) {}

    // A reference, not a copy: the vector must outlive the AxisLine.
    const std::vector<float>& Values;
    const int Cell;
    const bool Upward;

    int Length() const { return Cell * static_cast<int>(Values.size()); }
    // With three values and 60-pixel cells the length is 180, so value 0 is centred at 30 on the
    // across axis but at 150 on the upward one, whose first value lies at the bottom.
    double Centre(std::size_t i) const {
        const double along = (static_cast<double>(i) + 0.5) * Cell;
        return Upward ? Length() - along : along;
    }
    // Rising or falling all the way, so a value has one place.
    bool Monotonic() const { return monotonic_; }
    // Between the centres of the two values around it, or on from the end pair.
    std::optional<double> At(double value) const {
        if (!monotonic_) return std::nullopt;
        // The search gives the first value beyond the one asked for, so one step back is the start
        // of the pair around it. Clamping to the second-last index keeps i + 1 valid and lets
        // values outside the centres extend the end pair. For 1, 2, 4 and 60-pixel cells across, 3
        // gives i = 1 and t = 0.5, so 120; 5 gives i = 1 and t = 1.5, so 180, the plot's edge.
        const auto after = Values[1] > Values[0]
                               ? std::upper_bound(Values.begin(), Values.end(), value)
                               : std::upper_bound(Values.begin(), Values.end(), value, std::greater<double>());
        const auto i = static_cast<std::size_t>(
            std::clamp<std::ptrdiff_t>(after - Values.begin() - 1, 0, static_cast<std::ptrdiff_t>(Values.size()) - 2));
        const double t = (value - Values[i]) / (static_cast<double>(Values[i + 1]) - Values[i]);
        const double at = Centre(i) + t * (Centre(i + 1) - Centre(i));
        // Half a pixel of tolerance keeps a value on the very edge from being lost to rounding.
        // The negated test also turns away NaN, which fails both comparisons.
        if (!(at >= -0.5 && at <= Length() + 0.5)) return std::nullopt;
        return at;
    }
    // The values at the plot's two edges, half a cell beyond the end centres.
    std::pair<double, double> Ends() const {
        // Needs at least two values, so call it only when Monotonic() holds. For 1, 2, 4 the ends
        // are 0.5 and 5: each end uses the spacing of its own pair.
        const std::size_t n = Values.size();
        return {Values[0] - (static_cast<double>(Values[1]) - Values[0]) / 2.0,
                Values[n - 1] + (static_cast<double>(Values[n - 1]) - Values[n - 2]) / 2.0};
    }

private:
    // Equal neighbours and NaN both count as out of order, because the comparison must succeed to
    // pass. So 1, 2, 2 is not monotonic, and At never divides by a zero difference.
    static bool RisingOrFalling(const std::vector<float>& values) {
        if (values.size() < 2) return false;
        const bool rising = values[1] > values[0];
        for (std::size_t i = 1; i < values.size(); ++i) {
            if (rising ? !(values[i] > values[i - 1]) : !(values[i] < values[i - 1])) return false;
        }
        return true;
    }

    bool monotonic_;
};

struct PlacedTick {
    double At;  // pixels along the axis
    QString Text;
    int Width;
};

// Round ticks where the axis is a run of values; else (one value, or values
// in no order) every k-th cell labelled with its own value. pitch(width of
// two neighbours) is the least distance two labels need.
template <typename Pitch>
std::vector<PlacedTick> PlaceTicks(const AxisLine& axis, const QFontMetrics& metrics, Pitch pitch) {
    std::vector<PlacedTick> placed;
    if (axis.Monotonic()) {
        const auto [low, high] = axis.Ends();
        // A set of candidates fits only if each tick has a place on the axis and is far enough
        // from the one before. The distance is taken without sign because pixels fall as values
        // rise on the upward axis.
        const auto ticks = RoundTicks(low, high, [&](double, const std::vector<AxisTick>& candidates) {
            std::optional<double> last;
            int lastWidth = 0;
            for (const AxisTick& tick : candidates) {
                const auto at = axis.At(tick.Value);
                if (!at) return false;
                const int width = TextWidth(metrics, tick.Text);
                if (last && std::fabs(*at - *last) < pitch(lastWidth, width)) return false;
                last = at;
                lastWidth = width;
            }
            return true;
        });
        // At is dereferenced unchecked, which relies on RoundTicks returning only ticks that the
        // test above accepted.
        for (const AxisTick& tick : ticks)
            placed.push_back({*axis.At(tick.Value), tick.Text, TextWidth(metrics, tick.Text)});
        // With no round tick to show, the axis falls through to labelling cells, so it is not left
        // bare.
        if (!placed.empty()) return placed;
    }
    int widest = 0;
    for (const float value : axis.Values) widest = std::max(widest, TextWidth(metrics, Text(ShortestNumber(value))));
    // The widest label sets one step for the whole axis, rounded up to whole cells: a need of 50
    // pixels with 4-pixel cells gives (50 + 3) / 4 = 13, a label every 52 pixels. The first value
    // is labelled whatever the step.
    const int need = static_cast<int>(std::ceil(pitch(widest, widest)));
    const std::size_t step = static_cast<std::size_t>(std::max(1, (need + axis.Cell - 1) / axis.Cell));
    for (std::size_t i = 0; i < axis.Values.size(); i += step) {
        const QString text = Text(ShortestNumber(axis.Values[i]));
        placed.push_back({axis.Centre(i), text, TextWidth(metrics, text)});
    }
    return placed;
}

// Words to lines no wider than width.
std::vector<QString> Wrap(const QString& text, const QFontMetrics& metrics, int width) {
    // Lines are filled greedily. A single word wider than the limit still gets a line of its own,
    // unbroken, and a text without words gives no lines at all.
    std::vector<QString> lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && TextWidth(metrics, longer) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines.push_back(line);
    return lines;
}

// The test is a plain function pointer, so a lambda passed here cannot capture. Without cells the
// answer is false.
bool AnyCell(const SurveyMapData& data, bool (*test)(const CellSummary&)) {
    return std::any_of(data.Cells.begin(), data.Cells.end(), test);
}

}  // namespace

// Sized in pixels rather than points, so the text keeps its proportion to the fixed pixel
// distances whatever the screen's resolution.
QFont MapFont(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

SurveyMapLayout::SurveyMapLayout(const SurveyMapData& data) { Build(data); }

SurveyMapLayout::SurveyMapLayout(std::size_t rates, std::size_t momenta) {
    // Whole numbers as labels: narrower than the least margin, as a survey's
    // rounded ticks are.
    SurveyMapData data;
    // At least one value per axis, and no cells: MarkRows therefore finds fewer cells than the
    // grid holds and adds the "not run yet" row.
    for (std::size_t i = 0; i < std::max<std::size_t>(rates, 1); ++i) data.Up.Values.push_back(static_cast<float>(i));
    for (std::size_t i = 0; i < std::max<std::size_t>(momenta, 1); ++i)
        data.Across.Values.push_back(static_cast<float>(i));
    Build(data);
}

void SurveyMapLayout::Build(const SurveyMapData& data) {
    across_ = data.Across.Values;
    up_ = data.Up.Values;
    // An empty axis is given one value, since the cell size divides by the count and CellRect and
    // CellAt subtract one from it.
    if (across_.empty()) across_.push_back(0.0f);
    if (up_.empty()) up_.push_back(0.0f);
    // The cells share about 600 by 520 pixels within limits: 50 values across get 12 pixels each,
    // 5 get 60 instead of 120, and 1,000 get 4, which makes the plot 4,000 wide.
    cellWidth_ = std::clamp(static_cast<int>(600 / across_.size()), 4, 60);
    cellHeight_ = std::clamp(static_cast<int>(520 / up_.size()), 4, 48);
    // The order matters: the mark needs the plot, the legend needs the axis texts to clear and the
    // mark to know whether to explain a ring, and the title needs the width that the legend
    // settles.
    LayOutAxes(data);
    LayOutMark(data);
    LayOutLegend(data);
    LayOutTitle(data);
}

// The plot's left edge comes from the widest upward label and the rotated
// axis title beside it; the axis titles sit clear of the labels.
void SurveyMapLayout::LayOutAxes(const SurveyMapData& data) {
    const QFontMetrics metrics(MapFont(kFontPixels));
    const int line = metrics.height();
    // Upward labels are stacked, so only their height counts, not their widths. Across, two
    // neighbours need half of each width plus 12 pixels: widths of 50 and 30 need 52.
    const auto upTicks = PlaceTicks(AxisLine{up_, cellHeight_, true}, metrics, [&](int, int) { return line + 14.0; });
    const auto acrossTicks = PlaceTicks(AxisLine{across_, cellWidth_, false}, metrics,
                                        [](int a, int b) { return std::max(40.0, (a + b) / 2.0 + 12.0); });
    int widestUp = 0;
    for (const PlacedTick& tick : upTicks) widestUp = std::max(widestUp, tick.Width);
    // From the left: edge, rotated title, gap, widest label, gap, tick. With a 15-pixel line,
    // labels 40 wide need 74 and the least margin of 78 stands, while labels 60 wide push the plot
    // to 94.
    const int left = std::max(kLeastLeft, kEdge + line + 6 + widestUp + kTickLength + kTickGap);
    plot_ = QRect(left, kLeastTop, cellWidth_ * static_cast<int>(across_.size()),
                  cellHeight_ * static_cast<int>(up_.size()));

    for (const PlacedTick& tick : upTicks) {
        const int y = plot_.top() + static_cast<int>(std::lround(tick.At));
        tickLines_.emplace_back(plot_.left() - kTickLength, y, plot_.left() - 1, y);
        texts_.push_back({MapText::Role::TickLabel,
                          QRect(plot_.left() - kTickLength - kTickGap - tick.Width, y - line / 2, tick.Width, line),
                          tick.Text, kFontPixels, false, Qt::AlignRight | Qt::AlignVCenter});
    }
    for (const PlacedTick& tick : acrossTicks) {
        const int x = plot_.left() + static_cast<int>(std::lround(tick.At));
        tickLines_.emplace_back(x, plot_.bottom() + 1, x, plot_.bottom() + kTickLength);
        texts_.push_back({MapText::Role::TickLabel, QRect(x - tick.Width / 2, AcrossLabelsTop(), tick.Width, line),
                          tick.Text, kFontPixels, false, Qt::AlignHCenter | Qt::AlignTop});
    }
    LayOutAxisTitles(data);
}

// QRect::bottom() is the last row inside the rectangle, so the 1 steps to the first row below the
// plot. Tick labels and the across title both start from here and so keep their distance.
int SurveyMapLayout::AcrossLabelsTop() const { return plot_.bottom() + 1 + kTickLength + kTickGap; }

void SurveyMapLayout::LayOutAxisTitles(const SurveyMapData& data) {
    const QFontMetrics metrics(MapFont(kFontPixels));
    const int line = metrics.height();
    const QString acrossTitle = Text(data.Across.Caption);
    const int acrossWidth = TextWidth(metrics, acrossTitle);
    texts_.push_back({MapText::Role::AxisTitle,
                      QRect(plot_.center().x() + 1 - acrossWidth / 2, AcrossLabelsTop() + line + 4, acrossWidth, line),
                      acrossTitle, kFontPixels, false, Qt::AlignCenter});
    // Centred beside the plot, or from its top down when the plot is shorter than the words.
    const QString upTitle = Text(data.Up.Caption);
    const int upLength = TextWidth(metrics, upTitle);
    const int upTop = upLength <= plot_.height() ? plot_.center().y() + 1 - upLength / 2 : plot_.top();
    // The box is given as the turned text fills it: its width is the line height and its height
    // the length of the words.
    texts_.push_back(
        {MapText::Role::AxisTitle, QRect(kEdge, upTop, line, upLength), upTitle, kFontPixels, true, Qt::AlignCenter});
}

// The mark holds the across value first, then the up value. If either axis has no place for its
// value, being off the plot or on an axis that is not monotonic, mark_ stays empty, and the legend
// then has no ring row.
void SurveyMapLayout::LayOutMark(const SurveyMapData& data) {
    if (!data.Mark) return;
    const auto x = AcrossAt(data.Mark->first);
    const auto y = UpAt(data.Mark->second);
    if (x && y) mark_ = QPoint(static_cast<int>(std::lround(*x)), static_cast<int>(std::lround(*y)));
}

namespace {

// The legend's rows, top to bottom, each appended to the layout's texts,
// swatches and tick strokes as it is written.
class LegendRows {
public:
    // y_ is the top of the next row and right_ the furthest label edge so far. The lists are held
    // by reference, so rows land directly in the layout, and they must be written in the order
    // they are to appear.
    LegendRows(int left, int top, std::vector<MapText>& texts, std::vector<LegendSwatch>& swatches,
               std::vector<QLine>& ticks)
        : metrics_(MapFont(kFontPixels)),
          left_(left),
          top_(top),
          y_(top),
          right_(left),
          texts_(texts),
          swatches_(swatches),
          ticks_(ticks) {}

    void Title(const QString& text) {
        Label(MapText::Role::LegendTitle, left_, y_, text);
        y_ += metrics_.height() + 8;
    }
    void Swatch(LegendSwatch look, const QString& name) {
        // The row decides the position, so callers leave the box empty and give only the look.
        look.Box = QRect(left_, y_, kSwatch, kSwatch);
        swatches_.push_back(look);
        Label(MapText::Role::LegendLabel, left_ + kSwatch + 8, y_ + (kSwatch - metrics_.height()) / 2, name);
        y_ += kSwatchPitch;
    }
    // A colour bar with ticks at fractions of it, 1 at the top.
    QRect Bar(const std::vector<std::pair<double, QString>>& ticks) {
        const int line = metrics_.height();
        // The bar starts half a line down so that the label of the top tick, centred on its
        // stroke, does not rise into the row above.
        const QRect bar(left_, y_ + line / 2, kSwatch, kBarHeight);
        for (const auto& [fraction, name] : ticks) {
            // The scale spans 159 steps, so that 1 falls on the bar's first row and 0 on its last,
            // still inside it. A fraction of 0.25 lands 119 rows down.
            const int at = bar.top() + static_cast<int>(std::lround((1.0 - fraction) * (kBarHeight - 1)));
            ticks_.emplace_back(bar.right() + 1, at, bar.right() + kTickLength, at);
            Label(MapText::Role::LegendLabel, bar.right() + kTickLength + kTickGap + 1, at - line / 2, name);
        }
        // Half a line more leaves room for the label at the bar's foot, which hangs below it.
        y_ = bar.bottom() + line / 2 + 8;
        return bar;
    }
    void Gap(int pixels) { y_ += pixels; }
    QRect Bounds() const { return QRect(left_, top_, right_ - left_, y_ - top_); }

private:
    void Label(MapText::Role role, int x, int top, const QString& text) {
        const int width = TextWidth(metrics_, text);
        texts_.push_back({role, QRect(x, top, width, metrics_.height()), text, kFontPixels, false,
                          Qt::AlignLeft | Qt::AlignVCenter});
        right_ = std::max(right_, x + width);
    }

    QFontMetrics metrics_;
    int left_;
    int top_;
    int y_;
    int right_;
    std::vector<MapText>& texts_;
    std::vector<LegendSwatch>& swatches_;
    std::vector<QLine>& ticks_;
};

// Up to 10 seeds a swatch for each count a cell can have, beyond that a bar in quarters.
std::optional<QRect> ConvergedScale(LegendRows& rows, std::uint32_t seeds) {
    if (seeds <= kMostSwatches) {
        rows.Title(QStringLiteral("seeds converged"));
        // k is unsigned, so it is tested before being lowered: 3 seeds give rows for 3, 2, 1 and
        // 0, then the loop ends. seeds must be at least 1, as it is the divisor.
        for (std::uint32_t k = seeds + 1; k-- > 0;) {
            rows.Swatch({{}, FractionColour(static_cast<double>(k) / seeds)},
                        QStringLiteral("%1 of %2").arg(k).arg(seeds));
        }
        return std::nullopt;
    }
    rows.Title(QStringLiteral("share converged"));
    std::vector<std::pair<double, QString>> ticks;
    for (int percent = 100; percent >= 0; percent -= 25)
        ticks.emplace_back(percent / 100.0, QStringLiteral("%1 %").arg(percent));
    return rows.Bar(ticks);
}

// Sample 0 to the run's last, at round samples; then the cells where none converged.
QRect SpeedScale(LegendRows& rows, std::int64_t samplesPerRun) {
    rows.Title(QStringLiteral("median converged at"));
    // At least 1, because the tick positions are divided by it.
    const double last = static_cast<double>(std::max<std::int64_t>(samplesPerRun, 1));
    const int line = QFontMetrics(MapFont(kFontPixels)).height();
    std::vector<std::pair<double, QString>> ticks;
    // A step fits if its share of the bar holds a line and 6 pixels more: with 10,000 samples and
    // a 15-pixel line, a step of 2,500 gets 40 pixels and passes, while 1,000 gets 16 and does
    // not.
    for (const AxisTick& tick : RoundTicks(0.0, last, [&](double step, const std::vector<AxisTick>&) {
             return step / last * kBarHeight >= line + 6;
         })) {
        ticks.emplace(ticks.begin(), tick.Value / last, tick.Text);
    }
    const QRect bar = rows.Bar(ticks);
    rows.Swatch({{}, NoneConvergedColour(), false, true}, QStringLiteral("none converged"));
    return bar;
}

void OutcomeScale(LegendRows& rows) {
    rows.Title(QStringLiteral("what became of the runs"));
    for (const RunOutcome outcome : kMapOutcomes) {
        rows.Swatch({{}, OutcomeColour(outcome), outcome == RunOutcome::Stopped},
                    Text(std::string(OutcomeCaption(outcome))));
    }
}

// The marks the map uses beyond its scale: raised runs (the outcomes' own
// error swatch names those), cells not run yet, the ringed point.
void MarkRows(LegendRows& rows, const SurveyMapData& data, bool ringShown) {
    rows.Gap(8);
    if (data.Kind != MapKind::Outcomes && AnyCell(data, [](const CellSummary& c) { return c.Raised > 0; })) {
        const bool speed = data.Kind == MapKind::Speed;
        // The swatch takes the colour the current scale gives to a cell where nothing converged.
        rows.Swatch({{}, speed ? NoneConvergedColour() : FractionColour(0.0), true, speed},
                    QStringLiteral("some runs raised"));
    }
    // Data may hold fewer cells than the grid has places, so a short list counts as not run, just
    // like a cell with zero runs.
    if (data.Cells.size() < data.Across.Values.size() * data.Up.Values.size() ||
        AnyCell(data, [](const CellSummary& c) { return c.Runs == 0; })) {
        rows.Swatch({{}, NotRunColour()}, QStringLiteral("not run yet"));
    }
    if (ringShown) rows.Swatch({{}, Qt::white, false, false, true}, Text(data.MarkCaption));
}

}  // namespace

// At the right of the plot, clear of anything below it that reaches further right.
void SurveyMapLayout::LayOutLegend(const SurveyMapData& data) {
    int left = plot_.right() + 24;
    for (const MapText& text : texts_) {
        // A legend can be taller than the plot and run down beside the across labels and title, so
        // whatever reaches below the plot pushes it right. Texts beside the plot do not matter.
        if (text.Rect.bottom() > plot_.bottom()) left = std::max(left, text.Rect.right() + 12);
    }
    LegendRows rows(left, plot_.top(), texts_, swatches_, tickLines_);
    switch (data.Kind) {
        case MapKind::Converged:
            // At least one seed, since ConvergedScale divides by the count.
            bar_ = ConvergedScale(rows, std::max<std::uint32_t>(data.SeedsPerCell, 1));
            break;
        case MapKind::Speed:
            bar_ = SpeedScale(rows, data.SamplesPerRun);
            break;
        case MapKind::Outcomes:
            OutcomeScale(rows);
            break;
    }
    MarkRows(rows, data, mark_.has_value());
    legend_ = rows.Bounds();
    // Only the width is settled here, as the title must be wrapped to it; the height stays 0 until
    // LayOutTitle has made its shift.
    size_ = QSize(std::max({legend_.right() + 1 + 8, plot_.right() + 1 + kLeastLegend, kLeastWidth}), 0);
}

// The title over the whole width, in at most two lines: a narrow map gets a
// smaller font before a third line. The top margin is what the lines need.
void SurveyMapLayout::LayOutTitle(const SurveyMapData& data) {
    const QString title = Text(data.Title);
    const int room = size_.width() - 2 * kEdge - 4;
    int pixels = kFontPixels;
    std::vector<QString> lines;
    for (;; --pixels) {
        lines = Wrap(title, QFontMetrics(MapFont(pixels)), room);
        // At the smallest size the loop ends however many lines remain, and the top margin below
        // grows to hold them.
        if (lines.size() <= 2 || pixels == kSmallestTitlePixels) break;
    }
    const QFontMetrics metrics(MapFont(pixels));
    int y = kEdge;
    for (const QString& text : lines) {
        // An unbroken word can be wider than the room; its box is cut to the image's width less
        // the edges, so it never starts outside.
        const int width = std::min(TextWidth(metrics, text), size_.width() - 2 * kEdge);
        texts_.push_back({MapText::Role::Title, QRect((size_.width() - width) / 2, y, width, metrics.height()), text,
                          pixels, false, Qt::AlignCenter});
        y += metrics.lineSpacing();
    }
    // Two lines spaced 15 pixels end at 6 + 30 + 8 = 44, the least top, and nothing moves; spaced
    // 18 they need 50, and the rest moves down 6.
    const int top = std::max(kLeastTop, y + 8);
    Shift(top - kLeastTop);

    int bottom = plot_.bottom() + 1 + kLeastBottom;
    int lowest = 0;
    // Measured after the shift, on the final positions. A long legend or a tall upward title can
    // reach lower than the plot's own bottom margin, and the image must hold them too.
    for (const MapText& text : texts_) lowest = std::max(lowest, text.Rect.bottom() + 1);
    for (const LegendSwatch& swatch : swatches_) lowest = std::max(lowest, swatch.Box.bottom() + 1);
    if (bar_) lowest = std::max(lowest, bar_->bottom() + 1);
    size_.setHeight(std::max({bottom, lowest + 8, plot_.top() + kLeastHeightBelowTop}));
}

// Moves whatever was placed before the title's height was known. The title's texts are already in
// their final place and are skipped. A new member that holds a position must be moved here as
// well, or it will part from the plot.
void SurveyMapLayout::Shift(int down) {
    if (down == 0) return;
    const QPoint by(0, down);
    plot_.translate(by);
    legend_.translate(by);
    for (MapText& text : texts_) {
        if (text.Kind != MapText::Role::Title) text.Rect.translate(by);
    }
    for (QLine& line : tickLines_) line.translate(by);
    for (LegendSwatch& swatch : swatches_) swatch.Box.translate(by);
    if (bar_) bar_->translate(by);
    if (mark_) *mark_ += by;
}

// Index 0 is the bottom row: with 3 values and 48-pixel cells, up 0 starts 96 pixels below the
// plot's top and up 2 at the top. Both indices must be within the axes, as nothing is checked.
QRect SurveyMapLayout::CellRect(std::size_t up, std::size_t across) const {
    return QRect(plot_.left() + static_cast<int>(across) * cellWidth_,
                 plot_.top() + static_cast<int>(up_.size() - 1 - up) * cellHeight_, cellWidth_, cellHeight_);
}

std::optional<std::pair<std::size_t, std::size_t>> SurveyMapLayout::CellAt(QPoint point) const {
    // Checked first, so the offsets below are not negative and the row is below the count. The
    // result then undoes CellRect: 100 pixels down in 3 rows of 48 is row 2, which is up 0.
    if (!plot_.contains(point)) return std::nullopt;
    const auto across = static_cast<std::size_t>((point.x() - plot_.left()) / cellWidth_);
    const auto row = static_cast<std::size_t>((point.y() - plot_.top()) / cellHeight_);
    return std::make_pair(up_.size() - 1 - row, across);
}

// Gives an unrounded position in the image, not in the plot; empty when the axis is not monotonic
// or the value lies beyond its edges.
std::optional<double> SurveyMapLayout::AcrossAt(double value) const {
    const auto at = AxisLine{across_, cellWidth_, false}.At(value);
    return at ? std::optional<double>(plot_.left() + *at) : std::nullopt;
}

std::optional<double> SurveyMapLayout::UpAt(double value) const {
    const auto at = AxisLine{up_, cellHeight_, true}.At(value);
    return at ? std::optional<double>(plot_.top() + *at) : std::nullopt;
}

// Just outside the smaller side of a cell, within limits: 20-pixel cells give 12, 4-pixel cells
// are raised from 4 to 5, and 60 by 48 is held at 14 rather than 26.
int SurveyMapLayout::MarkRadius() const { return std::clamp(std::min(cellWidth_, cellHeight_) / 2 + 2, 5, 14); }

}  // namespace korvel
