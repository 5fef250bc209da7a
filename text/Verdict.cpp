#include "text/Verdict.h"

#include <charconv>

#include "text/NumberText.h"
#include "text/TraceText.h"

namespace korvel {

namespace {

// One decimal, whatever the locale, with the separator as UTF-8.
std::string OneDecimal(double value, char32_t separator) {
    char text[400];  // room for the largest double in fixed notation
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr;
    std::string out(text, end);
    const std::size_t point = out.find('.');
    if (point == std::string::npos || separator == U'.') return out;
    std::string encoded;
    if (separator < 0x80) {
        encoded.push_back(static_cast<char>(separator));
    } else if (separator < 0x800) {
        encoded.push_back(static_cast<char>(0xC0 | (separator >> 6)));
        encoded.push_back(static_cast<char>(0x80 | (separator & 0x3F)));
    } else if (separator < 0x10000) {
        encoded.push_back(static_cast<char>(0xE0 | (separator >> 12)));
        encoded.push_back(static_cast<char>(0x80 | ((separator >> 6) & 0x3F)));
        encoded.push_back(static_cast<char>(0x80 | (separator & 0x3F)));
    } else {
        encoded.push_back(static_cast<char>(0xF0 | (separator >> 18)));
        encoded.push_back(static_cast<char>(0x80 | ((separator >> 12) & 0x3F)));
        encoded.push_back(static_cast<char>(0x80 | ((separator >> 6) & 0x3F)));
        encoded.push_back(static_cast<char>(0x80 | (separator & 0x3F)));
    }
    return out.replace(point, 1, encoded);
}

}  // namespace

namespace {

// Thousands grouped; with the comma as the decimal separator, a comma
// between thousands would read as a fraction ("3,131"), so the point groups
// them there.
std::string Count(std::int64_t n, char32_t separator) { return GroupedNumber(n, separator == U',' ? '.' : ','); }

std::string PlateauText(const RunVerdict& verdict, char32_t separator) {
    return "the error sum has stayed near " + OneDecimal(verdict.PlateauLevel, separator) + " for the last " +
           Count(verdict.PlateauSamples, separator) + " samples";
}

constexpr std::string_view kTrainAgain = "press Train again to go on";

}  // namespace

std::string RunVerdictText(const RunVerdict& verdict, char32_t separator) {
    switch (verdict.Outcome) {
        case RunOutcome::Converged:
            return "Converged at sample " + Count(verdict.ConvergedAt.value_or(0) + 1, separator) + ".";
        case RunOutcome::Falling:
            return "Still falling: " + std::string(kTrainAgain) + ".";
        case RunOutcome::Flat:
            // A plateau, not a dead end: this network can sit on one a long time
            // and still leave it, so both ways out are offered.
            return "Flat, on a plateau: " + PlateauText(verdict, separator) + ". Press Train again to go on, or " +
                   "Randomize Weights to start elsewhere.";
        case RunOutcome::Stopped:
            return StoppedText({}, verdict.Error);
    }
    return {};
}

std::string RowsVerdictText(const RowsVerdict& verdict) {
    if (verdict.Rows == 0) return "Not learned: there are no rows to learn";
    if (verdict.Learned()) return "Learned: every row is thresholded right";
    return "Not learned: " + std::to_string(verdict.Wrong) + " of " + std::to_string(verdict.Rows) +
           (verdict.Rows == 1 ? " row wrong" : " rows wrong");
}

std::string TrainedVerdictText(const RowsVerdict& rows, const RunVerdict& run, char32_t separator) {
    if (run.Outcome == RunOutcome::Stopped) return RunVerdictText(run, separator);
    // Every row right while the error still moves is no contradiction: the
    // outputs are on the right side of the thresholds and getting closer.
    if (rows.Learned() && run.Outcome == RunOutcome::Falling) {
        return "Learned the rows and still sharpening: every row is thresholded right and the error sum is still "
               "falling; " +
               std::string(kTrainAgain) + ".";
    }
    // Learned and level: nothing to get out of, so no way out is offered.
    if (rows.Learned() && run.Outcome == RunOutcome::Flat) {
        std::string level = PlateauText(run, separator);
        level[0] = 'T';
        return RowsVerdictText(rows) + ". " + level + ".";
    }
    return RowsVerdictText(rows) + ". " + RunVerdictText(run, separator);
}

std::string_view ThresholdWord(Threshold threshold) {
    switch (threshold) {
        case Threshold::Zero:
            return "0";
        case Threshold::One:
            return "1";
        case Threshold::Between:
            return "--";
    }
    return "--";
}

}  // namespace korvel
