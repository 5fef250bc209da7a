/*
 * Words each entry of a trace in the listing's names or in textbook symbols. TraceWordings drives
 * it: for the listing it copies the step's own texts; for the textbook it takes the symbol from
 * StepSymbol, rewrites the formula operand by operand through TextbookSymbol, and sets the stored
 * value against the one from TextbookValues to choose the note. Symbols come from the topology's
 * nodes and links, with a small table for other names. Entries must be worded in stored order,
 * because a symbol's first use and the first kept delta read differently from later ones.
 */
#include "text/TraceNotation.h"

#include <array>
#include <cstddef>
#include <functional>
#include <set>

#include "engine/Textbook.h"
#include "engine/Topology.h"
#include "text/FieldNumber.h"
#include "text/FormulaText.h"

namespace korvel {

namespace {

// The names that are not a node's or a link's: those are in the topology.
struct NameSymbol {
    std::string_view name, symbol;
};
constexpr NameSymbol kNames[] = {
    {"ExpectedOutput", "t"},      {"LearningRate", "η"},          {"Momentum", "α"},
    {"SquaredError", "(t − o)²"}, {"ErrorPoint", "200·(t − o)²"}, {"GraphPoint", "⌊200·(t − o)²⌋"},
    {"ErrorSum", "Σ(t − o)²"},
};

// The link a step changes, or nullptr.
const TopologyLink* LinkOf(const TraceStep& step) {
    // An index at or past the end of kLinks stands for no link, so callers must test the result
    // before using it.
    return step.linkIndex < kLinks.size() ? &kLinks[step.linkIndex] : nullptr;
}

// The symbols of a link's source and of the error term of the node it feeds.
std::string_view SourceSymbol(const TopologyLink& l) { return NodeOf(l.from).symbol; }
std::string_view DeltaSymbol(const TopologyLink& l) { return NodeOf(l.to).errorSymbol; }

// "₃" for a step of Hidden 3: the node a net input or a derivative belongs to.
std::string NodeSubscript(const TraceStep& step) {
    const TopologyNode* node = NodeNumbered(step.node);
    // With no such node the subscript is empty, and a net input reads plain "net".
    return node != nullptr ? std::string(node->subscript) : "";
}

// The formula with each operand's name replaced by what `text` makes of it.
std::string Substituted(const TraceStep& step, const std::function<std::string(std::string_view)>& text) {
    // A sample's row is named in its formula, "Input1 of XOR row r".
    const std::string_view own = step.kind == TraceKind::Sample ? step.name : std::string_view();
    // SubstituteNames passes over empty names, so the last slot has no effect unless the step is a
    // sample.
    const std::array<std::string_view, 7> names{step.operands[0],
                                                step.operands[1],
                                                step.operands[2],
                                                step.operands[3],
                                                step.operands[4],
                                                step.operands[5],
                                                own};
    return SubstituteNames(step.formula, names, [&](std::size_t name, std::size_t) { return text(names[name]); });
}

std::string Number(float value, char32_t separator) { return FormatFieldNumber(value, separator); }

// The same value by the number, not the bits: where η·δ·x is −0 the textbook's
// −0 + α·0 is +0, and the two read the same to anyone working the step.
bool Same(float a, float b) { return a == b; }

// What the textbook's rule gives, as the end of a note.
std::string Gives(std::optional<float> textbook, bool differs, char32_t separator) {
    // Without a textbook value the ending is empty, so a note can append it unconditionally. A
    // true differs needs a value, since it is read on the next line.
    if (!textbook) return "";
    return differs ? "; the textbook's rule gives " + Number(*textbook, separator) : "; here that gives the same value";
}

// The note of a line in the textbook's view: where its rule is not Korvel's,
// what the textbook's is, and what it would have stored; otherwise the
// listing's own note.
std::string TextbookNote(const TraceEntry& e, std::optional<float> textbook, bool differs, bool firstKept,
                         char32_t separator) {
    const TraceStep& s = *e.step;
    const std::string gives = Gives(textbook, differs, separator);
    // Tested before the general node case below, which would take the output node as well and
    // describe it through an outgoing link.
    if (s.id == StepId::ErrorTerm && s.node == NodeOf(Node::Output5).number) {
        return "Korvel takes σ′ at the net input, with the sigmoid recomputed, and does not round it; the "
               "textbook's δ₅ = (t − o)·o(1 − o) takes o(1 − o) from the stored o" +
               gives;
    }
    // The hidden nodes' text is put together from the topology: for the node written h₃ with link
    // w₅₃ it reads δ₃ = h₃(1 − h₃)·δ₅·w₅₃. An error term of no one node falls through to the
    // step's own note.
    if (s.id == StepId::ErrorTerm && NodeNumbered(s.node) != nullptr) {
        const TopologyNode& node = *NodeNumbered(s.node);
        const std::string w(kLinks[OutputLinkOf(node.id)].symbol);
        const std::string h(node.symbol);
        return "Korvel uses " + w + " as just changed above, and σ′(net" + std::string(node.subscript) +
               ") recomputed; the textbook's " + std::string(node.errorSymbol) + " = " + h + "(1 − " + h + ")·" +
               std::string(NodeOf(Node::Output5).errorSymbol) + "·" + w + " takes " + w + " before its change, and " +
               h + "(1 − " + h + ") from the stored " + h + gives;
    }
    if (s.id == StepId::OldDelta) {
        const TopologyLink* l = LinkOf(s);
        const std::string dw = "Δ" + std::string(l != nullptr ? l->symbol : "w");
        // The full reason is given only at the first kept delta of a trace; later ones get the
        // short form.
        if (firstKept) {
            return "Korvel keeps η·δ·x alone, without the momentum share; the textbook keeps the whole " + dw +
                   " = η·δ·x + α·Δw(t−1), so its momentum reaches back over all the steps before" + gives;
        }
        return "kept without the momentum share; the textbook keeps the whole " + dw + gives;
    }
    if (s.id == StepId::SquaredError) {
        return "Korvel squares without the ½; the textbook's error is E = ½(t − o)²" + gives;
    }
    if (s.id == StepId::ErrorPoint) {
        // With t − o = 0.5 the point is 200 × 0.25 = 50 and E is 0.125, and 400 × 0.125 is 50
        // again.
        return "the error graph shows 200·(t − o)², which is 400·E";
    }
    // An error sum with any other number of operands keeps just its own note.
    if (s.id == StepId::ErrorSum && e.operands.size() == 3) {
        return std::string(s.note) + "; Korvel adds (t − o)² without the ½, the textbook sums E = ½(t − o)²" + gives;
    }
    // The rule is the same here, so a different value comes from what went into it. When the
    // values agree, the listing's note is enough. Testing differs first also ensures that there is
    // a textbook value to print.
    if (differs && (s.id == StepId::Delta || s.id == StepId::Weight)) {
        const TopologyLink* l = LinkOf(s);
        return "the same rule, from the textbook's " + std::string(l != nullptr ? DeltaSymbol(*l) : "δ") +
               ": it gives " + Number(*textbook, separator);
    }
    return std::string(s.note);
}

}  // namespace

WordTable<TraceNotation> NotationWords() {
    // Static, so the rows outlive the call whatever the returned table keeps of them.
    static constexpr std::array<WordRow<TraceNotation>, 2> kWords{{
        {TraceNotation::Listing, "listing"},
        {TraceNotation::Textbook, "textbook"},
    }};
    return kWords;
}

std::string_view NotationName(TraceNotation notation) { return WordOf(NotationWords(), notation); }

std::optional<TraceNotation> FindNotation(std::string_view name) { return FromWord(NotationWords(), name); }

std::string TextbookSymbol(const TraceStep& step, std::string_view name) {
    // The names whose symbol depends on the step come first; the fixed ones are then looked up in
    // kNames, the nodes and the links, and the first match wins.
    if (name == "sum" || name == "net") return "net" + NodeSubscript(step);
    if (name == "DrvSigmoid(net)") return "σ′(net" + NodeSubscript(step) + ")";
    if (name == "delta") {
        const TopologyLink* l = LinkOf(step);
        // The textbook's own chain stores the whole change on this line.
        if (IsTextbookStep(step)) return l != nullptr ? "Δ" + std::string(l->symbol) : "Δw";
        return l != nullptr ? "η·" + std::string(DeltaSymbol(*l)) + "·" + std::string(SourceSymbol(*l)) : "η·δ·x";
    }
    for (const NameSymbol& n : kNames) {
        if (n.name == name) return std::string(n.symbol);
    }
    for (const TopologyNode& n : kNodes) {
        if (n.outputName == name) return std::string(n.symbol);
        // The check for empty keeps an empty name from matching a node that has no error term.
        if (!n.errorTerm.empty() && n.errorTerm == name) return std::string(n.errorSymbol);
    }
    for (const TopologyLink& l : kLinks) {
        if (l.name == name) return std::string(l.symbol);
        if (l.oldDeltaName == name) return "Δ" + std::string(l.symbol) + "(t−1)";
    }
    return std::string(name);
}

std::string StepSymbol(const TraceStep& step) {
    const TopologyNode* node = NodeNumbered(step.node);
    const TopologyLink* link = LinkOf(step);
    // Goes by the step's id rather than its name. A case that needs a node or link the step does
    // not have breaks out of the switch and ends with the listing's name.
    switch (step.id) {
        case StepId::Sum:
        case StepId::Net:
            return "net" + NodeSubscript(step);
        case StepId::Output:
            if (node != nullptr) return std::string(node->symbol);
            break;
        case StepId::ErrorTerm:
            if (node != nullptr) return std::string(node->errorSymbol);
            return TextbookSymbol(step, step.name);  // the textbook's error terms, of no one node
        case StepId::Delta:
            return TextbookSymbol(step, "delta");
        case StepId::Weight:
            if (link != nullptr) return std::string(link->symbol);
            break;
        case StepId::OldDelta:
            if (link != nullptr) return "Δ" + std::string(link->symbol) + "(t−1)";
            break;
        case StepId::SquaredError:
            return TextbookSymbol(step, "SquaredError");
        case StepId::ErrorPoint:
            return TextbookSymbol(step, "ErrorPoint");
        case StepId::GraphPoint:
            return TextbookSymbol(step, "GraphPoint");
        case StepId::SampleInput1:
            return std::string(NodeOf(Node::Input1).symbol);
        case StepId::SampleInput2:
            return std::string(NodeOf(Node::Input2).symbol);
        case StepId::SampleExpected:
            return TextbookSymbol(step, "ExpectedOutput");
        case StepId::ErrorSum:
        case StepId::ErrorSumReported:
            return TextbookSymbol(step, "ErrorSum");
    }
    return std::string(step.name);
}

std::string TextbookFormula(const TraceStep& step) {
    // The function's name is not an operand, so substitution would leave it as it stands; the
    // formula is built whole instead, "σ(net₃)" for Node 3.
    if (step.kind == TraceKind::Output) return "σ(" + TextbookSymbol(step, "sum") + ")";
    return Substituted(step, [&](std::string_view name) { return TextbookSymbol(step, name); });
}

std::string SubstituteOperands(const TraceStep& step, const std::function<std::string(std::string_view)>& text) {
    return Substituted(step, text);
}

const std::vector<std::string>& TextbookPreamble() {
    // Built at the first call and kept, so the returned reference stays valid. The two leading
    // spaces matter: the Markdown writer takes a line that starts with them as a rule and sets it
    // as code.
    static const std::vector<std::string> lines{
        "In a textbook's symbols, with the values Korvel stored. A note says where",
        "Korvel's rule is not the textbook's, and what the textbook's rule gives",
        "from the same state. The textbook's rules:",
        "  E = ½(t − o)²",
        "  δ₅ = (t − o)·o(1 − o)",
        "  δ₃ = h₃(1 − h₃)·δ₅·w₅₃,  δ₄ = h₄(1 − h₄)·δ₅·w₅₄,",
        "       with w₅₃ and w₅₄ before their change",
        "  Δw = η·δ·x + α·Δw(t−1),  w ← w + Δw",
    };
    return lines;
}

// Gives exactly one wording per entry, in the same order; the writers find an entry's wording by
// its position.
std::vector<TraceWording> TraceWordings(const Trace& trace, TraceNotation notation, char32_t separator) {
    const std::vector<TraceEntry>& entries = trace.Entries();
    std::vector<TraceWording> wordings;
    wordings.reserve(entries.size());
    if (notation == TraceNotation::Listing) {
        for (const TraceEntry& e : entries) {
            const TraceStep& s = *e.step;
            // Only the net input's label departs from the step's name. The symbol stays empty and
            // both formulas are the same, as there is nothing to introduce.
            wordings.push_back(TraceWording{s.kind == TraceKind::NetInput ? "net input" : std::string(s.name), "",
                                            std::string(s.formula), std::string(s.formula), std::string(s.note),
                                            std::nullopt, ""});
        }
        return wordings;
    }
    std::vector<std::string> raised;
    // Both results are read below by the entry's index, so they must line up with the entries.
    const std::vector<std::optional<float>> textbook = TextbookValues(trace, &raised);
    std::set<std::string> introduced;
    // A symbol the first time, beside the listing's name; alone after.
    const auto introduce = [&](const std::string& symbol, std::string_view name) {
        // The insert runs first, so a symbol counts as introduced even when it equals its name.
        // OutError gives "δ₅ (OutError)" once, then "δ₅"; two names that share a symbol show only
        // the first name.
        return introduced.insert(symbol).second && symbol != name ? symbol + " (" + std::string(name) + ")" : symbol;
    };
    bool keptYet = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TraceEntry& e = entries[i];
        const TraceStep& s = *e.step;
        TraceWording w;
        w.symbol = StepSymbol(s);
        // The label comes before the formula, so a symbol new to both carries its listing name on
        // the left of the line.
        w.label = introduce(w.symbol, s.name);
        w.plainFormula = TextbookFormula(s);
        // TextbookFormula leaves the set of introduced symbols alone, so the plain formula does
        // not use up a first appearance. An output's formula introduces nothing and is the plain
        // one.
        w.formula = s.kind == TraceKind::Output ? w.plainFormula : Substituted(s, [&](std::string_view name) {
            return introduce(TextbookSymbol(s, name), name);
        });
        if (IsTextbookStep(s)) {
            // A line of the textbook's own chain: there is no other rule to compare with here.
            w.note = std::string(s.note);
            wordings.push_back(std::move(w));
            continue;
        }
        // If Korvel's own store failed there is no stored value to compare, so any textbook value
        // counts as different. Without a textbook value this is false, and textbookValue stays
        // empty.
        const bool differs = textbook[i] && (!e.error.empty() || !Same(*textbook[i], e.value));
        if (differs) w.textbookValue = textbook[i];
        // keptYet is still false at the first OldDelta, because it is updated only after the note
        // is made.
        w.note = TextbookNote(e, textbook[i], differs, s.id == StepId::OldDelta && !keptYet, separator);
        if (!raised[i].empty()) {
            // No value is no agreement here: the textbook's step stopped.
            w.textbookError = raised[i];
            // The semicolon joins the two parts only when there is a note already; it is also a
            // place where the text view may fold the line.
            w.note += std::string(w.note.empty() ? "" : "; ") + "the textbook's rule raises here (" + raised[i] +
                      "), so it gives no value from here on";
        }
        keptYet = keptYet || s.id == StepId::OldDelta;
        wordings.push_back(std::move(w));
    }
    return wordings;
}

}  // namespace korvel
