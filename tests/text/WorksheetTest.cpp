// The worksheets' content as the teacher prints it: the blanks, the key's
// values against the trace's own, the values given, and a command that stops.
#include "text/Worksheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Training.h"
#include "text/FieldNumber.h"

namespace korvel {
namespace {

// Counts matches that do not overlap, since each search resumes behind the last hit: "aa" is found
// twice in "aaaa". The text looked for must not be empty, because the position would then never
// advance and the loop would not end.
std::size_t CountOf(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The two iterators come from separate calls, so AllGroups has to hand out the same underlying
// sequence each time; a fresh container per call would make this range invalid.
const std::set<BlankGroup> kAll{AllGroups().begin(), AllGroups().end()};

// Every group is blank here, so a test that needs fewer blanks writes its WorksheetChoices out
// itself. Without a rule the optional stays empty.
WorksheetChoices Choices(bool key, TraceNotation notation = TraceNotation::Listing, std::optional<Rule> rule = {}) {
    return {kAll, key, notation, rule};
}

// Ties a writer to the marks it puts around bold text, so one test body can check both formats.
// The writers must keep the same signature to fit the pointer.
struct Format {
    const char* name;
    std::string (*write)(const std::vector<WorksheetPage>&, const WorksheetChoices&);
    const char* boldOpen;
    const char* boldClose;
};
const Format kFormats[] = {
    {"html", WorksheetHtml, "<b>", "</b>"},
    {"markdown", WorksheetMarkdown, "**", "**"},
};

// The form's lines say which trace entries are blanks. For each of them the key must hold the
// traced value in bold, and the sheet must not.
TEST(Worksheet, TheKeyHoldsEveryBlanksTraceValueAndTheSheetNoneOfThem) {
    NetworkState start;
    start.Input1 = 1.0f;
    start.ExpectedOutput = 1.0f;
    for (NetworkCommand command : {NetworkCommand::Forward, NetworkCommand::BackProp, NetworkCommand::Cycle}) {
        const std::vector<WorksheetPage> pages{MakeWorksheetPage(start, command, std::nullopt)};
        // The groups, the notation and the separator have to agree with what Choices passes to the
        // writers, or the blank flags would describe another form than the one printed.
        const std::vector<FormLine> lines = FormLines(pages[0].trace, kAll, TraceNotation::Listing, U'.');
        for (const Format& f : kFormats) {
            SCOPED_TRACE(std::string(CommandWord(command)) + " " + f.name);
            const std::string sheet = f.write(pages, Choices(false));
            const std::string key = f.write(pages, Choices(true));
            std::size_t blanks = 0;
            for (const FormLine& line : lines) {
                // The trace's value, in bold in the key where it was a blank.
                const std::string value = FormatFieldNumber(pages[0].trace.Entries()[line.entry].value);
                if (!line.blank) continue;
                ++blanks;
                // The bold marks on both sides make this a match of the whole number: a bare 0.5
                // would also be found inside 0.512 or in a formula.
                EXPECT_NE(key.find(f.boldOpen + value + f.boldClose), std::string::npos) << line.label << " " << value;
                EXPECT_EQ(sheet.find(f.boldOpen + value + f.boldClose), std::string::npos) << line.label;
            }
            // Without this a form with no blanks would pass, since the loop would check nothing
            // and the counts below would agree at 0.
            ASSERT_GT(blanks, 0u);
            // The difference cancels any blank mark that sheet and key both print, which leaves
            // the answers alone. The counts are unsigned, so a key with more marks than its sheet
            // wraps to a huge number and fails as well.
            EXPECT_EQ(CountOf(sheet, kWorksheetBlank) - CountOf(key, kWorksheetBlank), blanks);
        }
    }
}

TEST(Worksheet, OnlyTheChosenGroupsAreBlanks) {
    const std::vector<WorksheetPage> pages{MakeWorksheetPage(NetworkState(), NetworkCommand::Forward, std::nullopt)};
    const std::string sheet =
        WorksheetMarkdown(pages, {{BlankGroup::Outputs}, false, TraceNotation::Listing, std::nullopt});
    const std::string key =
        WorksheetMarkdown(pages, {{BlankGroup::Outputs}, true, TraceNotation::Listing, std::nullopt});
    EXPECT_EQ(CountOf(sheet, kWorksheetBlank) - CountOf(key, kWorksheetBlank), 3u);  // Output3, 4, 5
    // A net input that is no blank is shown as stored.
    EXPECT_NE(sheet.find(FormatFieldNumber(pages[0].trace.Entries()[0].value)), std::string::npos);
}

// A value is given when a step reads it before any step of that command has stored it. The same
// field can therefore be given for one command and not for another, as Output3 is here.
TEST(Worksheet, GivesWhatTheStepsReadBeforeTheyStoreIt) {
    NetworkState start;
    start.Output3 = 0.25f;
    const WorksheetPage forward = MakeWorksheetPage(start, NetworkCommand::Forward, std::nullopt);
    const WorksheetPage back = MakeWorksheetPage(start, NetworkCommand::BackProp, std::nullopt);
    const auto names = [](const WorksheetPage& page) {
        std::vector<std::string> out;
        for (const GivenValue& g : GivenValues(page)) out.push_back(g.name);
        return out;
    };
    const std::vector<std::string> f = names(forward);
    // Stops the test before the range below, which would run past the end of a shorter list.
    ASSERT_GE(f.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(f.begin(), f.begin() + 5),
              (std::vector<std::string>{"Input1", "Input2", "ExpectedOutput", "LearningRate", "Momentum"}));
    const auto has = [](const std::vector<std::string>& list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(f, "Weight1"));
    EXPECT_TRUE(has(f, "BiasWeight5"));
    EXPECT_FALSE(has(f, "Output3"));  // the forward pass works it out first
    const std::vector<std::string> b = names(back);
    EXPECT_TRUE(has(b, "Output3"));  // BackProp reads the record's outputs
    EXPECT_TRUE(has(b, "OldDelta5"));
    for (const GivenValue& g : GivenValues(back)) {
        // The found field is a member pointer applied to the page's start record. The lookup is
        // used without a check, so every given name must be the name of a network field.
        EXPECT_EQ(g.value, back.start.*FindNetworkField(g.name)->field) << g.name;
    }
}

// Repeats the draw by hand, with 7 both seeding the generator and passed to RandomizeWeights, and
// expects RandomStart to match it exactly in each listed field.
TEST(Worksheet, ARandomStartIsTheRandomizeWeightsRuleWithItsSeed) {
    NetworkState expected;
    Random random;
    random.Seed(7);
    RandomizeWeights(expected, random, 7);
    const NetworkState drawn = RandomStart(NetworkState(), 7);
    for (const NetworkField& f : kNetworkFields) EXPECT_EQ(drawn.*f.field, expected.*f.field) << f.name;
    // The weights are already in the drawn record; the seed passed along is what the title and the
    // sentence about the start weights print.
    const WorksheetPage page = MakeWorksheetPage(drawn, NetworkCommand::Cycle, 7u);
    EXPECT_EQ(WorksheetTitle(page, false), "Korvel worksheet: Cycle, seed 7");
    EXPECT_EQ(WorksheetTitle(page, true), "Korvel answer key: Cycle, seed 7");
    EXPECT_NE(WorksheetHtml({page}, Choices(false)).find("Start weights drawn with seed 7."), std::string::npos);
}

TEST(Worksheet, ACommandThatRaisesStopsAtTheFailingStoreAndSaysSo) {
    NetworkState start;
    // 1e30 still fits a float, whose limit is about 3.4e38, so the overflow comes from the steps'
    // arithmetic and not from setting the field.
    start.LearningRate = 1e30f;
    const WorksheetPage page = MakeWorksheetPage(start, NetworkCommand::Cycle, std::nullopt);
    // MakeWorksheetPage does not let the exception out: it returns a page with the message and the
    // trace up to the failure, which can still be printed.
    EXPECT_EQ(page.error, EOverflow().what());
    ASSERT_TRUE(page.trace.Failed());
    for (const Format& f : kFormats) {
        const std::string sheet = f.write({page}, Choices(false));
        // The error shows in two places: a sentence naming the command that stopped, and the line
        // of the value that was not stored.
        EXPECT_NE(sheet.find("Cycle stopped: Floating point overflow."), std::string::npos) << f.name;
        EXPECT_NE(sheet.find("not stored: Floating point overflow"), std::string::npos) << f.name;
    }
}

// Three pages need two page breaks, as the first starts on a fresh page anyway.
TEST(Worksheet, PagesAfterTheFirstStartANewPageAndMarkdownSaysTheDrawingIsLeftOut) {
    std::vector<WorksheetPage> pages;
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        pages.push_back(MakeWorksheetPage(RandomStart(NetworkState(), seed), NetworkCommand::Forward, seed));
    }
    // Only the first page gets a drawing, so the HTML has one image. The four bytes 89 50 4E 47
    // become iVBORw== in base64: three bytes make iVBO, and the one left over makes Rw and two
    // padding signs.
    pages[0].drawingPng = "\x89PNG";
    const std::string html = WorksheetHtml(pages, Choices(false));
    EXPECT_EQ(CountOf(html, "page-break-before: always"), 2u);
    EXPECT_EQ(CountOf(html, "src=\"data:image/png;base64,iVBORw==\""), 1u);
    const std::string md = WorksheetMarkdown(pages, Choices(false));
    EXPECT_EQ(CountOf(md, "# Korvel worksheet: Forward, seed "), 3u);
    // The notice stands on each page, with a drawing set or not, though only the first page has
    // one.
    EXPECT_EQ(CountOf(md, "The drawing of the network is left out here"), 3u);
    EXPECT_EQ(md.find("data:image"), std::string::npos);
}

// The command overwrites the record it runs on, so PageOfTrace has to work the start back out from
// the trace and the finished record.
TEST(Worksheet, ACommandAlreadyRunGivesThePageItStartedFrom) {
    NetworkState start = RandomStart(NetworkState(), 5);
    start.Input2 = 1.0f;
    for (NetworkCommand command : {NetworkCommand::Forward, NetworkCommand::BackProp, NetworkCommand::Cycle}) {
        const WorksheetPage made = MakeWorksheetPage(start, command, std::nullopt);
        NetworkState now = start;
        Trace trace;
        if (command == NetworkCommand::Forward) FeedForward(now, trace);
        if (command == NetworkCommand::BackProp) BackProp(now, trace);
        if (command == NetworkCommand::Cycle)
            Cycle(
                now, [](int) {}, trace);
        // The record must be passed as the command left it, together with the trace of that same
        // run.
        const WorksheetPage again = PageOfTrace(command, trace, now);
        const WorksheetChoices choices = Choices(true);
        // Comparing keys covers the given values and the answers at once. PageOfTrace takes no
        // seed, so the page it is compared with is made without one too.
        EXPECT_EQ(WorksheetMarkdown({again}, choices), WorksheetMarkdown({made}, choices)) << CommandWord(command);
    }
}

// The sheet's parts are the form's, told apart by the steps' identity: with
// every step's block worded alike, each part still gets its heading.
TEST(Worksheet, ItsPartsDoNotHangOnTheBlocksWording) {
    WorksheetPage page = MakeWorksheetPage(NetworkState(), NetworkCommand::Cycle, std::nullopt);
    const std::string sheet = WorksheetMarkdown({page}, Choices(false));
    // The new entries point at these steps. A deque leaves its elements in place as it grows at
    // the end, where a vector could move them and leave the earlier pointers dangling. The steps
    // must live until the second sheet is written.
    std::deque<TraceStep> steps;
    Trace alike;
    for (const TraceEntry& e : page.trace.Entries()) {
        TraceStep& step = steps.emplace_back(*e.step);
        step.block = "part";
        TraceEntry copy = e;
        copy.step = &step;
        alike.Append(std::move(copy));
    }
    page.trace = alike;
    const std::string reworded = WorksheetMarkdown({page}, Choices(false));
    // With a single part the next check would prove little; it takes several for equal wording to
    // run them together.
    EXPECT_GT(CountOf(sheet, "\n### "), 1u);
    // If parts were told apart by their text, neighbouring ones would merge under one "part"
    // heading and this count would fall short.
    EXPECT_EQ(CountOf(reworded, "\n### part\n"), CountOf(sheet, "\n### "));
}

// Returns the first line of that name, as a reference into the content, so pass a named
// SheetContent that outlives it and not a temporary. A miss is recorded as a failure and the first
// line returned, so the test goes on; the content therefore needs at least one line.
const SheetLine& LineNamed(const SheetContent& c, const std::string& name) {
    for (const SheetLine& line : c.lines) {
        if (line.name == name) return line;
    }
    ADD_FAILURE() << "no line " << name;
    return c.lines.front();
}

// A line that only copies a worked value is given, but a copy of a blank
// names the blank, since its value is that blank's answer; the key has it.
TEST(Worksheet, ACopyOfABlankNamesWhatItCopiesAndTheKeyGivesItsValue) {
    const WorksheetPage page = MakeWorksheetPage(NetworkState(), NetworkCommand::Cycle, std::nullopt);
    const SheetContent sheet = ContentOf(page, Choices(false));
    const SheetContent key = ContentOf(page, Choices(true));
    const SheetLine& kept = LineNamed(sheet, "OldDelta5");
    EXPECT_FALSE(kept.blank);
    EXPECT_TRUE(kept.copy);
    EXPECT_EQ(kept.value, "same as delta (Weight5)");
    // In the key the copy shows the number itself, the same one as the blank it copies.
    EXPECT_EQ(LineNamed(key, "OldDelta5").value, LineNamed(key, "delta (Weight5)").value);
    // BackProp's net input of a Cycle is the forward pass's sum again.
    EXPECT_EQ(LineNamed(sheet, "net (Node 3)").value, "same as sum (Node 3)");
    // With the net inputs given, the copy shows the value itself.
    const WorksheetChoices outputs{{BlankGroup::Outputs}, false, TraceNotation::Listing, std::nullopt};
    // The same page with fewer blanks: whether a copy names its source or shows a number depends
    // on the groups chosen, not on the trace.
    const SheetContent some = ContentOf(page, outputs);
    EXPECT_EQ(LineNamed(some, "net (Node 3)").value, LineNamed(some, "sum (Node 3)").value);
}

// The drawing names the weights by the trainer's labels, so the listing's
// table gives each weight's label beside its name, and nothing beside the rest.
TEST(Worksheet, TheListingsSheetGivesEachWeightTheLabelTheDrawingUses) {
    const WorksheetPage page = MakeWorksheetPage(NetworkState(), NetworkCommand::Cycle, std::nullopt);
    const SheetContent c = ContentOf(page, Choices(false));
    std::map<std::string, std::string> labels;
    for (const SheetGiven& g : c.given) labels[g.name] = g.drawingLabel;
    const std::pair<const char*, const char*> cases[] = {
        {"Weight1", "W1"}, {"Weight6", "W6"}, {"BiasWeight3", "BW3"}, {"BiasWeight5", "BW5"},
        {"OldDelta1", ""}, {"Input1", ""},    {"LearningRate", ""},
    };
    for (const auto& [name, label] : cases) {
        // Checked before the lookup, because operator[] would add a missing name with an empty
        // label, and the cases that expect no label would then pass for a value that is not given
        // at all.
        ASSERT_TRUE(labels.contains(name)) << name;
        EXPECT_EQ(labels[name], label) << name;
    }
    // The textbook's notation leaves the label empty for every given value, weights included.
    const SheetContent textbook = ContentOf(page, Choices(false, TraceNotation::Textbook));
    for (const SheetGiven& g : textbook.given) EXPECT_EQ(g.drawingLabel, "") << g.name;
}

TEST(Worksheet, TheTextbooksSheetGivesItsSymbolsWithTheListingsNamesAndNamesItsRule) {
    const WorksheetPage page =
        MakeWorksheetPage(NetworkState(), NetworkCommand::Cycle, std::nullopt, StepRule::Textbook);
    const SheetContent c = ContentOf(page, Choices(false, TraceNotation::Textbook));
    // Finds a given value by its symbol and returns the listing's name with it, so one comparison
    // checks both. "none" means the sheet does not give it.
    const auto given = [&](const std::string& name) {
        for (const SheetGiven& g : c.given) {
            if (g.name == name) return g.listing + " = " + g.value;
        }
        // Spelled as std::string because both returns of the lambda must have the same type.
        return std::string("none");
    };
    EXPECT_EQ(given("Δw₅₃(t−1)"), "OldDelta5 = 0");
    EXPECT_EQ(given("t"), "ExpectedOutput = 0");
    EXPECT_EQ(given("w₅₃"), "Weight5 = 0.333");
    EXPECT_EQ(given("δ₅"), "none");  // the chain works it out before anything reads it
    // rfind from position 0 can only match at the very start, so this asks for the sentence's
    // opening words and leaves the rest free.
    EXPECT_EQ(c.ruleSentence.rfind("Worked by the textbook's rule", 0), 0u);
    EXPECT_TRUE(std::any_of(c.definitions.begin(), c.definitions.end(),
                            [](const std::string& d) { return d.find("Δw(t) = η · δ · x + α · Δw(t−1)") == 0; }));
    // The nine changes have a name each.
    std::set<std::string> changes;
    for (const SheetLine& line : c.lines) {
        // The line's index is worked out from its address, then used for the trace, which relies
        // on the sheet having one line per entry in the same order. The loop must take the line by
        // reference: a copy's address would lie outside the vector.
        if (page.trace.Entries()[&line - c.lines.data()].step->kind == TraceKind::Delta) changes.insert(line.name);
    }
    // The set drops repeats, so two changes that shared a name would leave fewer than nine.
    EXPECT_EQ(changes.size(), 9u);
    EXPECT_TRUE(changes.contains("Δw₅₃"));
}

// A key for either rule gives the other rule's value beside the blank's
// where the two differ, and nowhere else.
TEST(Worksheet, AnEitherKeyGivesTheOtherRulesValueWhereTheyDiffer) {
    NetworkState start;
    start.Input1 = 1.0f;
    start.ExpectedOutput = 1.0f;
    const WorksheetPage page = MakeWorksheetPage(start, NetworkCommand::Cycle, std::nullopt, StepRule::Textbook);
    const SheetContent c = ContentOf(page, Choices(true, TraceNotation::Textbook, Rule::Either));
    // Korvel's own Cycle runs on a copy with a trace of its own, which gives the value the
    // textbook page is expected to quote in brackets.
    NetworkState korvel = start;
    Trace own;
    Cycle(
        korvel, [](int) {}, own);
    std::string korvelTop;
    for (const TraceEntry& e : own.Entries()) {
        if (e.step->name == "ErrorTop") korvelTop = FormatFieldNumber(e.value);
    }
    // The closing bracket is part of the search, so the whole number has to match and not just its
    // first digits.
    EXPECT_NE(LineNamed(c, "δ₃").value.find(" (Korvel's " + korvelTop + ")"), std::string::npos)
        << LineNamed(c, "δ₃").value;
    EXPECT_EQ(LineNamed(c, "δ₅").value.find("Korvel's"), std::string::npos);  // the same under both
}

}  // namespace
}  // namespace korvel
