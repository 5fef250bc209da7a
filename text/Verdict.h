#pragma once

#include <string>
#include <string_view>

#include "engine/RowCheck.h"
#include "engine/RunOutcome.h"

namespace korvel {

// The verdicts in words, for korvel-lab and the windows alike. Numbers are
// written with the given decimal separator (the fields' own, in a window).

// What a training run did, with what to do next: "Converged at sample
// 3,131." (the sample a person counts, from 1), "Still falling: press Train
// again to go on.", "Flat, on a plateau: the error sum has stayed near 13.4
// for the last 15,150 samples. Press Train again to go on, or Randomize
// Weights to start elsewhere." or "Stopped: <message>."
std::string RunVerdictText(const RunVerdict& verdict, char32_t separator = U'.');

// The network at rest over the rows: "Learned: every row is thresholded
// right" or "Not learned: 2 of 4 rows wrong".
std::string RowsVerdictText(const RowsVerdict& verdict);

// The line after a training run: the rows, then what the run did. A run
// that stopped says only that, since its record is a half-made step. Rows
// all right while the error still falls read as one thing, "Learned the rows
// and still sharpening: ...", and rows all right on a level error need no
// way out.
std::string TrainedVerdictText(const RowsVerdict& rows, const RunVerdict& run, char32_t separator = U'.');

// A thresholded output as the trainer shows it: "0", "1" or "--".
std::string_view ThresholdWord(Threshold threshold);

}  // namespace korvel
