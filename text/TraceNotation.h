#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Trace.h"
#include "engine/Words.h"

namespace korvel {

// Two ways of writing the same trace: the listing's names (OutError,
// ErrorTop, delta), or an introductory course's symbols (δ₅, δ₃, Δw).
enum class TraceNotation { Listing, Textbook };

WordTable<TraceNotation> NotationWords();
std::string_view NotationName(TraceNotation notation);  // "listing", "textbook"
std::optional<TraceNotation> FindNotation(std::string_view name);

// The textbook's symbol of a name as one step uses it, its own or one of its
// operands': "OutError" → "δ₅", "sum" in Node 3 → "net₃", "delta" of Weight5
// → "η·δ₅·h₃", "OldDelta5" → "Δw₅₃(t−1)". A name it does not know is kept.
std::string TextbookSymbol(const TraceStep& step, std::string_view name);
// The textbook's symbol of what the step stores: "δ₅" for OutError.
std::string StepSymbol(const TraceStep& step);
// The step's formula with each operand's symbol for its name:
// "σ′(net₅) × (t − o)".
std::string TextbookFormula(const TraceStep& step);

// The step's formula with each operand's name replaced by what `text` makes
// of it, the longest name winning where one begins another.
std::string SubstituteOperands(const TraceStep& step, const std::function<std::string(std::string_view)>& text);

// The textbook's formulas, a line each, to stand above a textbook view.
const std::vector<std::string>& TextbookPreamble();

// How one stored value reads in a notation: everything that differs between
// the two, for every format to lay out its own way.
struct TraceWording {
    std::string label;         // the text's name of the line: "δ₅ (OutError)" the first time, "δ₅" after
    std::string symbol;        // the bare symbol, "δ₅"; empty in the listing's notation
    std::string formula;       // the text's formula: the textbook's introduces each new symbol's listing name
    std::string plainFormula;  // the same without those names, for tables
    std::string note;          // the step's note, or where the textbook's rule differs and what it gives
    // What the textbook's rule would have stored here from the same state,
    // when that is not what Korvel stored; never in the listing's notation.
    std::optional<float> textbookValue;
    // The textbook's rule raised at this store, where Korvel's did not: its
    // message. The textbook's step ends here, so it has no value here or after.
    std::string textbookError;
};

// The wording of every entry of one command's trace. The textbook's puts
// each symbol once beside the listing's name, at its first use in the trace.
// Numbers in notes are in the fields' text with the separator given.
std::vector<TraceWording> TraceWordings(const Trace& trace, TraceNotation notation, char32_t separator);

}  // namespace korvel
