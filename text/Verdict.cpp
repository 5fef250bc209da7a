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

std::string RunVerdictText(const RunVerdict& verdict, char32_t separator) {
    switch (verdict.Outcome) {
    case RunOutcome::Converged:
        // With the comma as the decimal separator, a comma between thousands
        // would read as a fraction ("3,131"): the point groups them there.
        return "Converged at sample " +
               GroupedNumber(verdict.ConvergedAt.value_or(0) + 1, separator == U',' ? '.' : ',') + ".";
    case RunOutcome::Falling:
        return "Still falling: more training may get there.";
    case RunOutcome::Flat:
        // A plateau, not a dead end: this network can sit on one a long time and still leave it.
        return "Flat: the error sum stays near " + OneDecimal(verdict.RecentMean, separator) +
               "; another run may still leave it.";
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
