// The stored help texts: their shapes, and the listings' agreement with the
// steps the engine's routines record.
#include "help/Texts.h"

#include "engine/Network.h"
#include "engine/Topology.h"
#include "engine/Trace.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <set>
#include <ostream>
#include <string>
#include <vector>

namespace korvel {
namespace {

std::string Show(const QStringList& lines) { return lines.join("|\n").toStdString(); }

// How many spaces a line starts with.
int Indent(const QString& line) {
    int n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

TEST(HelpTexts, CreditsHaveTitleAuthorHelpersAndThanks) {
    const QStringList l = HelpTextLines(HelpText::Credits);
    ASSERT_GE(l.size(), 13) << Show(l);
    EXPECT_TRUE(l[0].startsWith("Korvel")) << Show(l);
    for (int empty : {1, 3, 8}) {
        EXPECT_TRUE(l[empty].isEmpty()) << empty;
    }
    EXPECT_EQ(Indent(l[2]), 1);
    EXPECT_EQ(l[4], " With help from:");
    EXPECT_EQ(l[9], " Special Thanks to:");
    // Three helpers, then three thanked, each a name on a line of its own,
    // and nothing after the last of them.
    for (int name : {5, 6, 7, 10, 11, 12}) {
        EXPECT_EQ(Indent(l[name]), 5) << name;
        EXPECT_GT(l[name].trimmed().size(), 0) << name;
    }
    EXPECT_EQ(l.size(), 13) << "after the thanked: " << Show(l.mid(13));
}

TEST(HelpTexts, InnerWorkingsKeepsThePointerToTheListingsAsStored) {
    const QStringList l = HelpTextLines(HelpText::InnerWorkings);
    ASSERT_GE(l.size(), 5) << Show(l);
    // An empty line, then one indented paragraph to the end.
    EXPECT_TRUE(l[0].isEmpty());
    for (int i = 1; i < l.size(); ++i) {
        EXPECT_EQ(Indent(l[i]), 1) << i;
    }
    EXPECT_TRUE(l[1].endsWith("The code that implements the Neural")) << Show(l);
    EXPECT_EQ(l[2], " Network functions is available on the two tabs above, separated into the Feed Forward and");
    EXPECT_TRUE(l[3].startsWith(" Back Propagation sections.")) << Show(l);
    EXPECT_TRUE(l[3].contains("@example.org") || l[4].contains("@example.org")) << Show(l);
}

TEST(HelpTexts, IntroductionIsFourIndentedParagraphsWithSourceAndOwner) {
    const QStringList l = HelpTextLines(HelpText::Introduction);
    ASSERT_GE(l.size(), 12) << Show(l);
    EXPECT_EQ(Indent(l[0]), 0);
    EXPECT_FALSE(l[0].isEmpty());
    EXPECT_EQ(Indent(l[1]), 0);
    EXPECT_FALSE(l[1].isEmpty());
    EXPECT_TRUE(l[2].isEmpty() && l[3].isEmpty());
    // From line 4: paragraphs split by single empty lines, up to the empty
    // line before the owner's line, three from the end.
    std::vector<QStringList> paragraphs(1);
    for (int i = 4; i < l.size() - 4; ++i) {
        if (l[i].isEmpty()) {
            ASSERT_FALSE(paragraphs.back().isEmpty()) << "two empty lines at " << i;
            paragraphs.emplace_back();
        } else {
            paragraphs.back() << l[i];
        }
    }
    ASSERT_EQ(paragraphs.size(), 4u);
    for (const QStringList& p : paragraphs) {
        for (int i = 0; i < p.size(); ++i) {
            EXPECT_EQ(Indent(p[i]), 10) << p[i].toStdString();
            if (i + 1 < p.size()) {
                EXPECT_GE(p[i].size(), 110) << p[i].toStdString();
                EXPECT_LE(p[i].size(), 135) << p[i].toStdString();
                EXPECT_LT(p.last().size(), p[i].size()) << "the last line is the short one";
            }
        }
    }
    // The text ends with the owner's line, set far in, and two empty lines.
    const qsizetype owner = l.size() - 3;
    EXPECT_TRUE(l[owner - 1].isEmpty());
    EXPECT_EQ(Indent(l[owner]), 38);
    EXPECT_TRUE(l[owner].contains("Korvel")) << l[owner].toStdString();
    EXPECT_TRUE(l[owner + 1].isEmpty() && l[owner + 2].isEmpty());
}

// Each listing holds its comments and routines in this order.
TEST(HelpTexts, ListingsHoldTheirBlocksInOrder) {
    struct Case {
        const char* name;
        HelpText text;
        QStringList inOrder;
        QStringList lastLines;
    };
    const Case cases[] = {
        {"forward pass",
         HelpText::FeedForward,
         {"//---", "\"Transfer Function\"", "float sigmoid(float x)", "if (x > 80) return 1;", "if (x < -80) return 0;",
          "/*", "exp(-x)", "return f;", "//---", "FeedForward", "void FeedForward()",
          "// Calculate the two hidden node outputs:", "// First hidden node.", "Output3 = sigmoid(sum);",
          "// Process Second Hidden Node.", "Output4 = sigmoid(sum);", "// Process Final Output Node.",
          "Output5 = sigmoid(sum);", "}"},
         {"}", "", ""}},
        {"back-propagation",
         HelpText::BackProp,
         {"// NOTE: the construct:", "//---", "DrvSigmoid", "float DrvSigmoid(float x)",
          "return sigmoid(x) * (1 - sigmoid(x));", "//---", "BackProp",
          "// The momentum factor tells us how much of previous deltas to use",
          "// in our current deltas. (Weight adjustment values)", "void BackProp()", "// Variables used.",
          "// Calculate the error for the output node.", "// Change the weights for the output node.", "//+++",
          "// Calculate the errors in the top hidden node.", "// Change the weights for the top hidden node.",
          "// Calculate the errors in the bottom hidden node.", "// Change the weights for the bottom hidden node.",
          "}"},
         {"", "}"}},
    };
    for (const Case& c : cases) {
        const QStringList lines = HelpTextLines(c.text);
        int at = 0;
        for (const QString& wanted : c.inOrder) {
            while (at < lines.size() && !lines[at].contains(wanted)) ++at;
            ASSERT_LT(at, lines.size()) << c.name << ": \"" << wanted.toStdString() << "\" missing or out of order";
            ++at;
        }
        EXPECT_EQ(lines.mid(lines.size() - c.lastLines.size()), c.lastLines) << c.name;
        // Comments are line comments, except the one-line formula.
        for (const QString& line : lines) {
            const QString t = line.trimmed();
            if (t.startsWith("/*")) {
                EXPECT_TRUE(t.endsWith("*/")) << t.toStdString();
            }
        }
    }
}

TEST(HelpTexts, AddressesUseTheExampleDomain) {
    const QRegularExpression address(R"(([\w.+-]+@[\w.-]+)|(https?://[^\s/]+))");
    for (HelpText text : {HelpText::Credits, HelpText::InnerWorkings, HelpText::FeedForward, HelpText::BackProp,
                          HelpText::Introduction}) {
        for (const QString& line : HelpTextLines(text)) {
            auto it = address.globalMatch(line);
            while (it.hasNext()) {
                const QString found = it.next().captured(0);
                EXPECT_TRUE(found.endsWith("example.org")) << found.toStdString();
            }
        }
    }
}

// --- Agreement of a listing with the engine -------------------------------

// One step of a routine: the value it stores (empty for a trailing part
// that stores nothing) and every tracked name read or written on the way.
struct Step {
    std::string stores;
    std::set<std::string> names;
    bool operator==(const Step&) const = default;
};

std::string Describe(const std::vector<Step>& steps) {
    std::string out;
    for (const Step& s : steps) {
        out += "  " + (s.stores.empty() ? std::string("(nothing)") : s.stores) + " <-";
        for (const std::string& n : s.names) out += " " + n;
        out += "\n";
    }
    return out;
}

// The routines, network values and error terms the steps are made of.
const QSet<QString>& TrackedNames() {
    static const QSet<QString> names = [] {
        QSet<QString> n{"sigmoid", "DrvSigmoid", "LearningRate", "Momentum", "ExpectedOutput"};
        const auto add = [&](std::string_view name) {
            if (!name.empty()) n << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        };
        for (const TopologyNode& node : kNodes) {
            add(node.outputName);
            add(node.errorTerm);
        }
        for (const TopologyLink& link : kLinks) {
            add(link.name);
            add(link.oldDeltaName);
        }
        return n;
    }();
    return names;
}

// The body of `void <routine>(...)`, from its header line to the next line
// that is exactly "}", without comments; empty when there is none.
QString RoutineBody(const QString& source, const QString& routine) {
    const QStringList lines = source.split('\n');
    int start = 0;
    while (start < lines.size() && !lines[start].startsWith("void " + routine + "(")) ++start;
    QStringList body;
    for (int i = start + 1; i < lines.size() && lines[i] != "}"; ++i) body << lines[i];
    QString text = body.join('\n');
    text.remove(QRegularExpression(R"(/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(R"(//[^\n]*)"));
    return start < lines.size() ? text : QString();
}

// Splits a routine into steps: a step ends with each statement that stores
// a tracked value, so the order of the stores and what each one uses are
// compared, while the order of terms inside one formula is free.
std::vector<Step> Steps(const QString& body) {
    static const QRegularExpression identifier(R"(\b[A-Za-z_]\w*\b)");
    static const QRegularExpression store(
        R"(^\s*[{}]*\s*(?:(?:const|float|double|long|auto)\s+)*(?:net\s*\.\s*)?([A-Za-z_]\w*)\s*[-+*/]?=(?!=))");
    static const QRegularExpression declaration(
        R"(^\s*[{}]*\s*(?:const\s+)?(?:float|double|long\s+double|auto)\s+[^=]*(=?))");
    std::vector<Step> steps;
    Step current;
    for (const QString& statement : body.split(';')) {
        // Declaring a local is no step, unless it is set from tracked values
        // right there.
        const auto declared = declaration.match(statement);
        if (declared.hasMatch()) {
            const QString init = declared.captured(1).isEmpty() ? QString() : statement.mid(declared.capturedEnd(1));
            bool readsTracked = false;
            auto names = identifier.globalMatch(init);
            while (names.hasNext()) readsTracked |= TrackedNames().contains(names.next().captured(0));
            if (!readsTracked) continue;
        }
        auto it = identifier.globalMatch(statement);
        while (it.hasNext()) {
            const QString name = it.next().captured(0);
            if (TrackedNames().contains(name)) current.names.insert(name.toStdString());
        }
        const auto stored = store.match(statement);
        if (stored.hasMatch() && TrackedNames().contains(stored.captured(1))) {
            current.stores = stored.captured(1).toStdString();
            steps.push_back(current);
            current = Step{};
        }
    }
    if (!current.names.empty()) steps.push_back(current);
    return steps;
}

TEST(HelpListings, StepSplitterSeesStoresAndReadsAlike) {
    // The engine's notation and the listing's notation of one weight change
    // come out as the same step, and a swapped pair of stores does not.
    const QString engine =
        "    delta = Store((long double)net.LearningRate * net.OutError * net.Output3);\n"
        "    net.Weight5 = Store((long double)net.OldDelta5 * net.Momentum + delta + net.Weight5);\n"
        "    net.OldDelta5 = delta;\n";
    const QString listing =
        "    delta = LearningRate * OutError * Output3;\n"
        "    Weight5 += delta + OldDelta5 * Momentum;\n"
        "    OldDelta5 = delta;\n";
    const QString swapped =
        "    OldDelta5 = delta;\n"
        "    Weight5 += delta + OldDelta5 * Momentum;\n";
    EXPECT_EQ(Steps(engine), Steps(listing)) << Describe(Steps(engine)) << Describe(Steps(listing));
    EXPECT_EQ(Steps(engine).size(), 2u);
    // Declarations of the locals are no steps, whether or not they start
    // at zero; a local set from tracked values where it is declared is one.
    EXPECT_EQ(Steps("float ErrorTop = 0.0f;\n float delta, ErrorBot;\n" + engine), Steps(listing));
    EXPECT_EQ(Steps("float ErrorTop = StoreSingle(net.OutError * net.Weight5);"),
              (std::vector<Step>{{"ErrorTop", {"ErrorTop", "OutError", "Weight5"}}}));
    EXPECT_NE(Steps(engine), Steps(swapped));
}

struct Routine {
    const char* name;
    HelpText listing;
};

void PrintTo(const Routine& routine, std::ostream* out) { *out << routine.name; }

class ListingAgreesWithEngine : public ::testing::TestWithParam<Routine> {};

// The trace a routine records, read as steps the way a listing is: each
// entry's name and the tracked names of its formula, one step per stored
// tracked value. Its names and order must be the listing's. The engine's
// source is not read for this: its links and net inputs are rows of a table,
// and the engine's trace tests show that every operand a trace names holds
// the value of that name, so the trace is the routine's own account.
TEST_P(ListingAgreesWithEngine, TraceNamesTheListingsStepsInOrder) {
    const Routine& r = GetParam();
    NetworkState net;
    net.Input1 = 1.0f;
    FeedForward(net);
    Trace trace;
    if (std::string(r.name) == "FeedForward") {
        FeedForward(net, trace);
    } else {
        BackProp(net, trace);
    }
    static const QRegularExpression identifier(R"(\b[A-Za-z_]\w*\b)");
    std::vector<Step> traced;
    Step current;
    for (const TraceEntry& e : trace.Entries()) {
        const QString name = QString::fromUtf8(e.step->name.data(), static_cast<qsizetype>(e.step->name.size()));
        auto it = identifier.globalMatch(
            QString::fromUtf8(e.step->formula.data(), static_cast<qsizetype>(e.step->formula.size())));
        while (it.hasNext()) {
            const QString used = it.next().captured(0);
            if (TrackedNames().contains(used)) current.names.insert(used.toStdString());
        }
        if (TrackedNames().contains(name)) {
            current.names.insert(name.toStdString());
            current.stores = name.toStdString();
            traced.push_back(current);
            current = Step{};
        }
    }
    const std::vector<Step> listing = Steps(RoutineBody(HelpTextBody(r.listing), r.name));
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(traced, listing) << "listing:\n" << Describe(listing) << "trace:\n" << Describe(traced);
}

INSTANTIATE_TEST_SUITE_P(Routines, ListingAgreesWithEngine,
                         ::testing::Values(Routine{"BackProp", HelpText::BackProp},
                                           Routine{"FeedForward", HelpText::FeedForward}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel
