/*
 * Draws the error sums of a training run as a curve and says the same in one sentence for a screen
 * reader. Show() replaces the stored sums and asks for a repaint; the axis, the sentence and the
 * drawing are then worked out afresh from those sums when asked for, so no derived value can go
 * stale. The accessible object holds no text of its own and calls back into the view. The axis top
 * comes from Top(), and the drawing scales the curve and the threshold line by it.
 */
#include "ui/ErrorHistoryView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "engine/RunOutcome.h"
#include "engine/Training.h"
#include "picture/PictureStyle.h"
#include "text/NumberText.h"
#include "ui/AccessibleFactory.h"
#include "ui/Zoom.h"

namespace korvel {

namespace {

// The network picture's ink, and its blue for the curve.
const QColor kInk(kPaletteInk);
const QColor kCurve(kPaletteBlue);
const QColor kThreshold(0x00, 0x9E, 0x73);

QString Sample(std::int64_t sample) { return QString::fromStdString(GroupedNumber(sample, ',')); }

// Three significant digits: 25.06 gives "25.1", and from 1000 up the 'g' format turns to an
// exponent, so 1234 gives "1.23e+03".
QString Short(double value) { return QString::number(value, 'g', 3); }

class ErrorHistoryAccessible : public QAccessibleWidget {
public:
    // The constructor takes nothing but an ErrorHistoryView, which is what makes the static_cast
    // in text() valid.
    explicit ErrorHistoryAccessible(ErrorHistoryView* view) : QAccessibleWidget(view, QAccessible::Chart) {}
    QString text(QAccessible::Text t) const override {
        // Value and description give the same sentence, worked out at the moment of asking; the
        // name and the rest come from the base class.
        if (t == QAccessible::Value || t == QAccessible::Description) {
            return static_cast<ErrorHistoryView*>(widget())->Summary();
        }
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

ErrorHistoryView::ErrorHistoryView(QWidget* parent) : QWidget(parent) {
    InstallAccessibleFactory<ErrorHistoryView, ErrorHistoryAccessible>();
    setObjectName(QStringLiteral("ErrorHistory"));
    setAccessibleName(QStringLiteral("Error history of the last training run"));
    // Reached by the Tab key and not by a click; paintEvent() draws a dotted frame while the view
    // has the focus.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral(
        "Each point is a report's error sum: (t − o)² summed over the 101 samples since the report before. "
        "Below the green line (1) from some report on, the run counts as converged."));
}

// Room for its numbers, which are in the window's text.
QSize ErrorHistoryView::sizeHint() const { return ZoomedSize(QSize(260, 150), WindowZoom(*this)); }
// Only the height follows the zoom. The width stays at 100, so a large zoom does not force the
// window wider.
QSize ErrorHistoryView::minimumSizeHint() const {
    return QSize(100, ZoomedSize(QSize(160, 100), WindowZoom(*this)).height());
}

void ErrorHistoryView::Show(std::vector<float> errorSums) {
    // The sums must be in place before the event below is built, as Summary() reads them.
    sums_ = std::move(errorSums);
    update();
    // Summary() runs through all the reports, so the sentence is made here only when an assistive
    // tool is listening.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, Summary());
        QAccessible::updateAccessibility(&change);
    }
}

// Starting from the threshold keeps its line on the plot and keeps log10 away from zero when there
// are no sums. Infinite and NaN sums are left out, as they would give no usable scale. A largest
// sum of 25.1 has the power 10; 10 and 20 are too low, so the top is 50.
double ErrorHistoryView::Top() const {
    double largest = kConvergedBelow;
    for (const float sum : sums_) {
        if (std::isfinite(sum)) largest = std::max(largest, static_cast<double>(sum));
    }
    // 1, 2 or 5 times a power of ten.
    const double power = std::pow(10.0, std::floor(std::log10(largest)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= largest) return m * power;
    }
    // Reached only if rounding in log10 or pow left the power a step too low.
    return 10 * power;
}

QString ErrorHistoryView::Summary() const {
    if (sums_.empty()) return QStringLiteral("No training run yet.");
    const auto last = static_cast<std::int64_t>(sums_.size());
    QString text = QStringLiteral("Error sum of %1 reports, from %2 at sample %3 to %4 at sample %5")
                       .arg(Sample(last), Short(sums_.front()), Sample(kSamplesPerReport), Short(sums_.back()),
                            Sample(last * kSamplesPerReport));
    // The verdict comes from replaying the reports through the classifier. It counts samples from
    // 0, the sentence from 1: with 101 samples a report, the first goes in as sample 100, and the
    // 1 is added back to ConvergedAt below.
    RunClassifier classifier;
    for (std::int64_t k = 0; k < last; ++k)
        classifier.Report((k + 1) * kSamplesPerReport - 1, sums_[static_cast<std::size_t>(k)]);
    const RunVerdict verdict = classifier.Verdict();
    if (verdict.Outcome == RunOutcome::Converged) {
        text += QStringLiteral("; below %1 from sample %2 on")
                    .arg(Short(kConvergedBelow), Sample(*verdict.ConvergedAt + 1));
    } else {
        text += QStringLiteral("; not below %1 to the end").arg(Short(kConvergedBelow));
    }
    return text + QLatin1Char('.');
}

void ErrorHistoryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Smaller than the window's text: numbers beside a small plot.
    QFont small = font();
    // A font set in points has a pixelSize() of -1, so the size is scaled in the unit it was set
    // in. 16 pixels become 13 (272 / 20, cut down); 8 is the floor.
    if (small.pixelSize() > 0) {
        small.setPixelSize(std::max(8, small.pixelSize() * 17 / 20));
    } else {
        small.setPointSizeF(small.pointSizeF() * 0.85);
    }
    painter.setFont(small);
    const QFontMetricsF metrics(small);
    const double left = metrics.horizontalAdvance(QStringLiteral("0000")) + 8;
    // Room above for the threshold's label, below for the numbers and the axis's name.
    const double bottom = height() - metrics.height() * 2 - 6;
    const double topEdge = metrics.height() + 4;
    const QRectF plot(left, topEdge, width() - left - 12, bottom - topEdge);
    // Too small for a readable plot: the white background stays, and the rest, the focus frame
    // included, is not drawn.
    if (plot.width() < 20 || plot.height() < 20) return;
    const double top = Top();
    // Values outside the axis are held at its edges, so the curve can't leave the plot.
    const auto y = [&](double value) { return plot.bottom() - std::clamp(value / top, 0.0, 1.0) * plot.height(); };
    const auto x = [&](double sample) { return plot.left() + sample / kSamplesPerRun * plot.width(); };

    // The axes and their numbers.
    painter.setPen(QPen(kInk, 1.0));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    for (const double value : {0.0, top / 2, top}) {
        painter.drawLine(QPointF(plot.left() - 3, y(value)), QPointF(plot.left(), y(value)));
        painter.drawText(QRectF(0, y(value) - metrics.height() / 2, left - 5, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, Short(value));
    }
    // The middle number only where it stands clear of the two at the ends.
    const bool middle = plot.width() > 3 * metrics.horizontalAdvance(Sample(kSamplesPerRun)) + 12;
    for (const int sample : {0, 12500, 25000}) {
        painter.drawLine(QPointF(x(sample), plot.bottom()), QPointF(x(sample), plot.bottom() + 3));
        // The tick is already drawn at this point; only its number is left out.
        if (sample == 12500 && !middle) continue;
        const Qt::Alignment align = sample == 0 ? Qt::AlignLeft : sample == 25000 ? Qt::AlignRight : Qt::AlignHCenter;
        const double w = 80;
        // The end numbers lie inward from their ticks, so they don't run past the plot's edges;
        // the middle one is centred on its tick.
        const double at = sample == 0 ? x(sample) : sample == 25000 ? x(sample) - w : x(sample) - w / 2;
        painter.drawText(QRectF(at, plot.bottom() + 3, w, metrics.height()), align | Qt::AlignTop, Sample(sample));
    }
    painter.drawText(QRectF(plot.left(), plot.bottom() + 3 + metrics.height(), plot.width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("sample"));

    // The threshold a run must stay below to count as converged.
    painter.setPen(QPen(kThreshold, 1.5, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), y(kConvergedBelow)), QPointF(plot.right(), y(kConvergedBelow)));
    const QString label = QStringLiteral("converged below 1");
    const double labelWidth = metrics.horizontalAdvance(label) + 4;
    // Above the line, unless the line runs along the top: then below it, clear of the title.
    const bool below = y(kConvergedBelow) - plot.top() < 1.5 * metrics.height();
    const double labelTop = below ? y(kConvergedBelow) + 2 : y(kConvergedBelow) - metrics.height() - 1;
    painter.drawText(QRectF(plot.right() - labelWidth, labelTop, labelWidth, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, label);

    painter.setPen(kInk);
    // The title in as many words as the plot's width holds; the tooltip has them all.
    QString title;
    // Longest first. If none fits, the loop ends with the shortest.
    for (const QString& words : {QStringLiteral("error sum of each report (101 samples)"),
                                 QStringLiteral("error sum of each report"), QStringLiteral("error sums")}) {
        title = words;
        if (metrics.horizontalAdvance(words) <= plot.width() - 8) break;
    }
    painter.drawText(QRectF(plot.left() + 8, 0, plot.width() - 8, metrics.height() + 2), Qt::AlignLeft | Qt::AlignTop,
                     title);

    if (!sums_.empty()) {
        QPainterPath curve;
        for (std::size_t k = 0; k < sums_.size(); ++k) {
            // NaN would pass through the clamp in y() and reach the path as a coordinate, so a sum
            // that is not finite is drawn at the top of the plot.
            const double value = std::isfinite(sums_[k]) ? sums_[k] : top;
            const QPointF point(x(static_cast<double>((k + 1) * kSamplesPerReport)), y(value));
            if (k == 0) {
                // A path without a moveTo starts at the widget's corner (0, 0), and the curve
                // would get a stray line from there.
                curve.moveTo(point);
            } else {
                curve.lineTo(point);
            }
        }
        painter.setPen(QPen(kCurve, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(curve);
    }
    if (hasFocus()) {
        painter.setPen(QPen(kInk, 1.0, Qt::DotLine));
        // A one-pixel outline of a QRect falls one pixel outside it at the right and bottom; the
        // smaller rectangle keeps it in the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

}  // namespace korvel
