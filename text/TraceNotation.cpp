#include "text/TraceNotation.h"

#include <cstddef>
#include <functional>
#include <set>

#include "engine/Textbook.h"
#include "engine/Topology.h"
#include "text/FieldNumber.h"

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

const TopologyLink* FindLink(std::string_view weight) {
    const std::size_t i = LinkNamed(weight);
    return i < kLinks.size() && kLinks[i].name == weight ? &kLinks[i] : nullptr;
}

// The symbols of a link's source and of the error term of the node it feeds.
std::string_view SourceSymbol(const TopologyLink& l) { return NodeOf(l.from).symbol; }
std::string_view DeltaSymbol(const TopologyLink& l) { return NodeOf(l.to).errorSymbol; }

// "Node 3" → "₃": the node a net input or a derivative belongs to.
std::string NodeSubscript(std::string_view block) {
    if (block.size() == 6 && block.starts_with("Node ") && block[5] >= '0' && block[5] <= '9') {
        return std::string("\xE2\x82") + static_cast<char>('\x80' + (block[5] - '0'));  // U+2080 + digit
    }
    return "";
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The formula with each operand's name replaced by what `text` makes of it,
// the longest name winning where one begins another.
std::string Substituted(const TraceStep& step, const std::function<std::string(std::string_view)>& text) {
    const std::string_view formula = step.formula;
    std::string out;
    std::size_t i = 0;
    while (i < formula.size()) {
        std::string_view found;
        if (i == 0 || !IsNameChar(formula[i - 1])) {
            // A sample's row is named in its formula, "Input1 of XOR row r".
            const std::string_view own = step.kind == TraceKind::Sample ? step.name : std::string_view();
            for (std::string_view name : {step.operands[0], step.operands[1], step.operands[2], step.operands[3],
                                          step.operands[4], step.operands[5], own}) {
                const std::size_t end = i + name.size();
                if (!name.empty() && formula.substr(i, name.size()) == name &&
                    (end == formula.size() || !IsNameChar(formula[end]) || !IsNameChar(name.back())) &&
                    name.size() > found.size()) {
                    found = name;
                }
            }
        }
        if (found.empty()) {
            out.push_back(formula[i++]);
            continue;
        }
        out += text(found);
        i += found.size();
    }
    return out;
}

std::string Number(float value, char32_t separator) { return FormatFieldNumber(value, separator); }

// The same value by the number, not the bits: where η·δ·x is −0 the textbook's
// −0 + α·0 is +0, and the two read the same to anyone working the step.
bool Same(float a, float b) { return a == b; }

// What the textbook's rule gives, as the end of a note.
std::string Gives(std::optional<float> textbook, bool differs, char32_t separator) {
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
    if (s.kind == TraceKind::ErrorTerm && s.name == "OutError") {
        return "Korvel takes σ′ at the net input, with the sigmoid recomputed, and does not round it; the "
               "textbook's δ₅ = (t − o)·o(1 − o) takes o(1 − o) from the stored o" +
               gives;
    }
    if (s.kind == TraceKind::ErrorTerm && (s.name == "ErrorTop" || s.name == "ErrorBot")) {
        const TopologyNode& node = NodeOf(s.name == "ErrorTop" ? Node::Hidden3 : Node::Hidden4);
        const std::string w(kLinks[OutputLinkOf(node.id)].symbol);
        const std::string h(node.symbol);
        return "Korvel uses " + w + " as just changed above, and σ′(net" + std::string(node.subscript) +
               ") recomputed; the textbook's " + std::string(node.errorSymbol) + " = " + h + "(1 − " + h + ")·" +
               std::string(NodeOf(Node::Output5).errorSymbol) + "·" + w + " takes " + w + " before its change, and " +
               h + "(1 − " + h + ") from the stored " + h + gives;
    }
    if (s.kind == TraceKind::OldDelta) {
        const TopologyLink* l = FindLink(s.link);
        const std::string dw = "Δ" + std::string(l != nullptr ? l->symbol : "w");
        if (firstKept) {
            return "Korvel keeps η·δ·x alone, without the momentum share; the textbook keeps the whole " + dw +
                   " = η·δ·x + α·Δw(t−1), so its momentum reaches back over all the steps before" + gives;
        }
        return "kept without the momentum share; the textbook keeps the whole " + dw + gives;
    }
    if (s.kind == TraceKind::ErrorPoint && s.name == "SquaredError") {
        return "Korvel squares without the ½; the textbook's error is E = ½(t − o)²" + gives;
    }
    if (s.kind == TraceKind::ErrorPoint && s.name == "ErrorPoint") {
        return "the error graph shows 200·(t − o)², which is 400·E";
    }
    if (s.kind == TraceKind::Sample && s.name == "ErrorSum" && e.operands.size() == 3) {
        return std::string(s.note) + "; Korvel adds (t − o)² without the ½, the textbook sums E = ½(t − o)²" + gives;
    }
    if (differs && (s.kind == TraceKind::Delta || s.kind == TraceKind::WeightChange)) {
        const TopologyLink* l = FindLink(s.link);
        return "the same rule, from the textbook's " + std::string(l != nullptr ? DeltaSymbol(*l) : "δ") +
               ": it gives " + Number(*textbook, separator);
    }
    return std::string(s.note);
}

}  // namespace

std::string_view NotationName(TraceNotation notation) {
    return notation == TraceNotation::Textbook ? "textbook" : "listing";
}

std::optional<TraceNotation> FindNotation(std::string_view name) {
    if (name == "listing") return TraceNotation::Listing;
    if (name == "textbook") return TraceNotation::Textbook;
    return std::nullopt;
}

std::string TextbookSymbol(const TraceStep& step, std::string_view name) {
    if (name == "sum" || name == "net") return "net" + NodeSubscript(step.block);
    if (name == "DrvSigmoid(net)") return "σ′(net" + NodeSubscript(step.block) + ")";
    if (name == "delta") {
        const TopologyLink* l = FindLink(step.link);
        // The textbook's own chain stores the whole change on this line.
        if (IsTextbookStep(step)) return l != nullptr ? "Δ" + std::string(l->symbol) : "Δw";
        return l != nullptr ? "η·" + std::string(DeltaSymbol(*l)) + "·" + std::string(SourceSymbol(*l)) : "η·δ·x";
    }
    for (const NameSymbol& n : kNames) {
        if (n.name == name) return std::string(n.symbol);
    }
    for (const TopologyNode& n : kNodes) {
        if (n.outputName == name) return std::string(n.symbol);
        if (!n.errorTerm.empty() && n.errorTerm == name) return std::string(n.errorSymbol);
    }
    for (const TopologyLink& l : kLinks) {
        if (l.name == name) return std::string(l.symbol);
        if (l.oldDeltaName == name) return "Δ" + std::string(l.symbol) + "(t−1)";
    }
    return std::string(name);
}

std::string TextbookFormula(const TraceStep& step) {
    if (step.kind == TraceKind::Output) return "σ(" + TextbookSymbol(step, "sum") + ")";
    return Substituted(step, [&](std::string_view name) { return TextbookSymbol(step, name); });
}

std::string SubstituteOperands(const TraceStep& step, const std::function<std::string(std::string_view)>& text) {
    return Substituted(step, text);
}

const std::vector<std::string>& TextbookPreamble() {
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

std::vector<TraceWording> TraceWordings(const Trace& trace, TraceNotation notation, char32_t separator) {
    const std::vector<TraceEntry>& entries = trace.Entries();
    std::vector<TraceWording> wordings;
    wordings.reserve(entries.size());
    if (notation == TraceNotation::Listing) {
        for (const TraceEntry& e : entries) {
            const TraceStep& s = *e.step;
            wordings.push_back(TraceWording{s.kind == TraceKind::NetInput ? "net input" : std::string(s.name), "",
                                            std::string(s.formula), std::string(s.formula), std::string(s.note),
                                            std::nullopt, ""});
        }
        return wordings;
    }
    std::vector<std::string> raised;
    const std::vector<std::optional<float>> textbook = TextbookValues(trace, &raised);
    std::set<std::string> introduced;
    // A symbol the first time, beside the listing's name; alone after.
    const auto introduce = [&](const std::string& symbol, std::string_view name) {
        return introduced.insert(symbol).second && symbol != name ? symbol + " (" + std::string(name) + ")" : symbol;
    };
    bool keptYet = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TraceEntry& e = entries[i];
        const TraceStep& s = *e.step;
        TraceWording w;
        w.symbol = TextbookSymbol(s, s.name);
        if (IsTextbookStep(s) && s.kind == TraceKind::OldDelta) w.symbol += " for the next step";
        w.label = introduce(w.symbol, s.name);
        w.plainFormula = TextbookFormula(s);
        w.formula = s.kind == TraceKind::Output ? w.plainFormula : Substituted(s, [&](std::string_view name) {
            return introduce(TextbookSymbol(s, name), name);
        });
        if (IsTextbookStep(s)) {
            // A line of the textbook's own chain: there is no other rule to compare with here.
            w.note = std::string(s.note);
            wordings.push_back(std::move(w));
            continue;
        }
        const bool differs = textbook[i] && (!e.error.empty() || !Same(*textbook[i], e.value));
        if (differs) w.textbookValue = textbook[i];
        w.note = TextbookNote(e, textbook[i], differs, s.kind == TraceKind::OldDelta && !keptYet, separator);
        if (!raised[i].empty()) {
            // No value is no agreement here: the textbook's step stopped.
            w.textbookError = raised[i];
            w.note += std::string(w.note.empty() ? "" : "; ") + "the textbook's rule raises here (" + raised[i] +
                      "), so it gives no value from here on";
        }
        keptYet = keptYet || s.kind == TraceKind::OldDelta;
        wordings.push_back(std::move(w));
    }
    return wordings;
}

}  // namespace korvel
