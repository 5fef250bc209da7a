// The textbook's wording of a real Cycle from the start values: each symbol
// introduced once beside the listing's name, a note at each of the places
// where the rules differ, and a textbook value exactly where the textbook's
// rule stores something else.
#include "text/TraceNotation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/Textbook.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "text/FieldNumber.h"
#include "text/TraceText.h"
#include "tests/support/Relabelled.h"

namespace korvel {
namespace {

Trace CycleFromStart(NetworkState net = {}) {
    Trace trace;
    Cycle(
        net, [](int) {}, trace);
    return trace;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST(TraceNotation, NamesAndSymbols) {
    EXPECT_EQ(FindNotation("listing"), TraceNotation::Listing);
    EXPECT_EQ(FindNotation("textbook"), TraceNotation::Textbook);
    EXPECT_EQ(FindNotation("Textbook"), std::nullopt);
    EXPECT_EQ(NotationName(TraceNotation::Textbook), "textbook");

    const Trace trace = CycleFromStart();
    std::map<std::string, std::string> symbols;  // "block/link/name" → the step's own symbol
    for (const TraceEntry& e : trace.Entries()) {
        symbols[std::string(e.step->block) + "/" + std::string(e.step->link) + "/" + std::string(e.step->name)] =
            TextbookSymbol(*e.step, e.step->name);
    }
    const std::map<std::string, std::string> expected{
        {"Node 3//sum", "net₃"},
        {"Node 5//net", "net₅"},
        {"Node 3//Output3", "h₃"},
        {"Node 5//Output5", "o"},
        {"Node 5//OutError", "δ₅"},
        {"Node 3//ErrorTop", "δ₃"},
        {"Node 4//ErrorBot", "δ₄"},
        {"Node 5/Weight5/delta", "η·δ₅·h₃"},
        {"Node 3/BiasWeight3/delta", "η·δ₃·b"},
        {"Node 4/Weight3/delta", "η·δ₄·x₁"},
        {"Node 5/Weight5/Weight5", "w₅₃"},
        {"Node 5/BiasWeight5/BiasWeight5", "w₅b"},
        {"Node 3/Weight2/Weight2", "w₃₂"},
        {"Node 4/Weight3/OldDelta3", "Δw₄₁(t−1)"},
        {"Error graph//SquaredError", "(t − o)²"},
    };
    for (const auto& [key, symbol] : expected) {
        ASSERT_EQ(symbols.count(key), 1u) << key;
        EXPECT_EQ(symbols[key], symbol) << key;
    }
    const TraceEntry& outError = trace.Entries()[10];
    ASSERT_EQ(outError.step->name, "OutError");
    EXPECT_EQ(TextbookFormula(*outError.step), "σ′(net₅) × (t − o)");
    EXPECT_EQ(TextbookFormula(*trace.Entries()[1].step), "σ(net₃)");
    EXPECT_EQ(TextbookFormula(*trace.Entries()[12].step), "Δw₅₃(t−1) × α + η·δ₅·h₃ + w₅₃");
}

TEST(TraceNotation, TheListingsWordingIsTheStepsOwn) {
    const Trace trace = CycleFromStart();
    const std::vector<TraceWording> words = TraceWordings(trace, TraceNotation::Listing, U'.');
    ASSERT_EQ(words.size(), trace.Entries().size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const TraceStep& s = *trace.Entries()[i].step;
        EXPECT_EQ(words[i].formula, s.formula);
        EXPECT_EQ(words[i].note, s.note);
        EXPECT_EQ(words[i].symbol, "");
        EXPECT_FALSE(words[i].textbookValue.has_value());
    }
    EXPECT_EQ(words[0].label, "net input");
    EXPECT_EQ(words[10].label, "OutError");
}

TEST(TraceNotation, EachSymbolOnceBesideTheListingsNameAndANoteAtEachPlaceTheRulesDiffer) {
    const Trace trace = CycleFromStart();
    const std::vector<TraceWording> words = TraceWordings(trace, TraceNotation::Textbook, U'.');
    ASSERT_EQ(words.size(), 42u);
    std::string all;
    for (const TraceWording& w : words) all += w.label + " = " + w.formula + "\n";
    // Introduced once, at the first use, then the symbol alone.
    const char* const introduced[] = {"x₁ (Input1)",
                                      "x₂ (Input2)",
                                      "b (BiasInput)",
                                      "w₃₁ (Weight1)",
                                      "w₃b (BiasWeight3)",
                                      "net₃ (sum)",
                                      "h₃ (Output3)",
                                      "o (Output5)",
                                      "t (ExpectedOutput)",
                                      "(t − o)² (SquaredError)",
                                      "net₅ (sum)",
                                      "σ′(net₅) (DrvSigmoid(net))",
                                      "δ₅ (OutError)",
                                      "η (LearningRate)",
                                      "α (Momentum)",
                                      "η·δ₅·h₃ (delta)",
                                      "Δw₅₃(t−1) (OldDelta5)",
                                      "δ₃ (ErrorTop)",
                                      "δ₄ (ErrorBot)",
                                      "w₅₃ (Weight5)",
                                      "σ′(net₃) (DrvSigmoid(net))"};
    for (const char* part : introduced) EXPECT_EQ(Count(all, part), 1u) << part << "\n" << all;
    for (const char* once : {"(OutError)", "(Weight5)", "(Output3)", "(Momentum)", "(LearningRate)"}) {
        EXPECT_EQ(Count(all, once), 1u) << once;
    }
    EXPECT_EQ(words[0].label, "net₃ (sum)");
    EXPECT_EQ(words[0].formula,
              "x₁ (Input1) × w₃₁ (Weight1) + x₂ (Input2) × w₃₂ (Weight2) + b (BiasInput) × w₃b "
              "(BiasWeight3)");
    EXPECT_EQ(words[0].plainFormula, "x₁ × w₃₁ + x₂ × w₃₂ + b × w₃b");
    EXPECT_EQ(words[9].label, "net₅");  // BackProp's recomputed net input: known from the forward pass
    EXPECT_EQ(words[10].label, "δ₅ (OutError)");

    // The notes of the four places, by the rows they stand on.
    const auto noteOf = [&](std::string_view name, std::string_view link = "") {
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (trace.Entries()[i].step->name == name && trace.Entries()[i].step->link == link) return words[i].note;
        }
        return std::string("no row ") + std::string(name);
    };
    EXPECT_NE(noteOf("ErrorTop").find("uses w₅₃ as just changed above"), std::string::npos) << noteOf("ErrorTop");
    EXPECT_NE(noteOf("ErrorTop").find("takes w₅₃ before its change"), std::string::npos);
    EXPECT_NE(noteOf("ErrorBot").find("takes w₅₄ before its change"), std::string::npos);
    EXPECT_NE(noteOf("OldDelta5", "Weight5")
                  .find("without the momentum share; the textbook keeps the whole Δw₅₃ = "
                        "η·δ·x + α·Δw(t−1)"),
              std::string::npos)
        << noteOf("OldDelta5", "Weight5");
    EXPECT_NE(noteOf("OldDeltaBW4", "BiasWeight4").find("the textbook keeps the whole Δw₄b"), std::string::npos);
    EXPECT_NE(noteOf("OutError").find("takes o(1 − o) from the stored o"), std::string::npos);
    EXPECT_NE(noteOf("SquaredError").find("the textbook's error is E = ½(t − o)²"), std::string::npos);
    EXPECT_NE(noteOf("ErrorPoint").find("200·(t − o)²"), std::string::npos);
    // From the start, no previous change and o = σ(net₅): the rules agree there, and say so.
    EXPECT_NE(noteOf("OutError").find("here that gives the same value"), std::string::npos);
    EXPECT_NE(noteOf("OldDelta5", "Weight5").find("here that gives the same value"), std::string::npos);
}

// The view as the Working window and korvel-lab show it: the rules once on
// top, each listing name once, the four notes at their lines.
TEST(TraceNotation, TheTextbookViewOfACycleFromTheStartValues) {
    SetDecimalSeparator(U'.');
    const Trace trace = CycleFromStart();
    const std::string text =
        TraceText({TracedCommand{NetworkCommand::Cycle, 0, &trace, "XOR", TraceNotation::Textbook}});
    EXPECT_TRUE(text.starts_with("Cycle\n\nIn a textbook's symbols")) << text.substr(0, 200);
    EXPECT_EQ(Count(text, "  Δw = η·δ·x + α·Δw(t−1),  w ← w + Δw\n"), 1u);
    for (const char* name : {"(Input1)", "(BiasInput)", "(ExpectedOutput)", "(Output3)", "(Output5)", "(OutError)",
                             "(ErrorTop)", "(ErrorBot)", "(LearningRate)", "(Momentum)", "(Weight5)", "(OldDelta5)",
                             "(OldDeltaBW4)", "(SquaredError)"}) {
        EXPECT_EQ(Count(text, name), 1u) << name;
    }
    EXPECT_NE(text.find("\n         δ₅ (OutError)   = σ′(net₅) (DrvSigmoid(net)) × (t − o)\n"), std::string::npos)
        << text;
    // Each note at its line: the line above it is the line of its store.
    const auto noteAfter = [&](const std::string& line, const std::string& note) {
        const std::size_t at = text.find(line);
        if (at == std::string::npos) return false;
        // The next store begins a line with its label, nine columns in, or a block of its own.
        std::size_t next = at;
        do {
            next = text.find("\n", next + 1);
        } while (next != std::string::npos && next + 10 < text.size() && text[next + 1] != '\n' &&
                 (text.compare(next + 1, 9, "         ") != 0 || text[next + 10] == ' '));
        const std::size_t found = text.find(note, at);
        return found != std::string::npos && found < next;
    };
    EXPECT_TRUE(noteAfter("δ₃ (ErrorTop)", "uses w₅₃ as just changed above"));
    EXPECT_TRUE(noteAfter("δ₄ (ErrorBot)", "uses w₅₄ as just changed above"));
    EXPECT_TRUE(noteAfter("Δw₅₃(t−1)       = η·δ₅·h₃", "without the momentum share"));
    EXPECT_TRUE(noteAfter("δ₅ (OutError)", "takes o(1 − o) from the stored o"));
    EXPECT_FALSE(noteAfter("δ₅ (OutError)", "uses w₅₃ as just changed above"));  // that is δ₃'s
    EXPECT_TRUE(noteAfter("(t − o)² (SquaredError)", "the textbook's error is E = ½(t − o)²"));
    // The listing's view is today's, word for word.
    EXPECT_EQ(TraceText({TracedCommand{NetworkCommand::Cycle, 0, &trace}}),
              TraceText({TracedCommand{NetworkCommand::Cycle, 0, &trace, "XOR", TraceNotation::Listing}}));
    EXPECT_EQ(TraceText({TracedCommand{NetworkCommand::Cycle, 0, &trace}}).find("δ"), std::string::npos);
}

TEST(TraceNotation, ATextbookValueExactlyWhereTheTextbooksRuleStoresSomethingElse) {
    struct Case {
        const char* name;
        NetworkState start;
        std::vector<std::string> differing;  // "name/link" of the rows with a textbook value
    };
    NetworkState second;  // one Cycle on (1, 0) → 1 in, so every link has a previous change
    second.Input1 = 1.0f;
    second.ExpectedOutput = 1.0f;
    Cycle(second, [](int) {});
    const Case cases[] = {
        // Inputs 0: the hidden links from x₁, x₂ get no change either way;
        // only the δ's of the hidden nodes and their bias links differ.
        {"cycle from the start values",
         NetworkState{},
         {"SquaredError/", "ErrorTop/", "delta/BiasWeight3", "BiasWeight3/BiasWeight3", "OldDeltaBW3/BiasWeight3",
          "ErrorBot/", "delta/BiasWeight4", "BiasWeight4/BiasWeight4", "OldDeltaBW4/BiasWeight4"}},
        {"second cycle, with momentum",
         second,
         {"SquaredError/", "OldDelta5/Weight5", "OldDelta6/Weight6", "OldDeltaBW5/BiasWeight5", "ErrorTop/",
          "delta/Weight1", "Weight1/Weight1", "OldDelta1/Weight1", "delta/BiasWeight3", "BiasWeight3/BiasWeight3",
          "OldDeltaBW3/BiasWeight3", "ErrorBot/", "delta/Weight3", "Weight3/Weight3", "OldDelta3/Weight3",
          "delta/BiasWeight4", "BiasWeight4/BiasWeight4", "OldDeltaBW4/BiasWeight4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Trace trace = CycleFromStart(c.start);
        const std::vector<TraceWording> words = TraceWordings(trace, TraceNotation::Textbook, U'.');
        const std::vector<std::optional<float>> textbook = TextbookValues(trace);
        std::vector<std::string> differing;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const TraceEntry& e = trace.Entries()[i];
            // Where there is none, the textbook's rule stores the same number
            // (a −0 for a +0 is the same number).
            if (textbook[i] && !words[i].textbookValue) {
                EXPECT_EQ(*textbook[i], e.value) << i;
            }
            if (!words[i].textbookValue) continue;
            differing.push_back(std::string(e.step->name) + "/" + std::string(e.step->link));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*words[i].textbookValue),
                      std::bit_cast<std::uint32_t>(*textbook[i]));
            EXPECT_NE(*words[i].textbookValue, e.value);
            // The note gives it in the field's text.
            EXPECT_NE(words[i].note.find(FormatFieldNumber(*words[i].textbookValue, U'.')), std::string::npos)
                << words[i].note;
        }
        EXPECT_EQ(differing, c.differing);
    }
}

// The textbook's whole Δw₅₃ overflows where Korvel's η·δ·x does not (δ₅ is 0
// for Korvel, whose σ′ is taken at a net input of −3.4e38). An empty
// textbook value there would read as "the rules agree"; the view says that
// the textbook's step stopped instead, and the JSON says why it has no value.
NetworkState WhereOnlyTheTextbooksRuleRaises() {
    NetworkState net;
    net.Output3 = 1.0f;
    net.Output4 = 0.0f;
    net.Output5 = 0.5f;
    net.ExpectedOutput = 1.0f;
    net.Weight5 = -3.4e38f;
    net.OldDelta5 = 3.4e38f;
    net.Momentum = 1.0f;
    net.LearningRate = 1e38f;
    return net;
}

TEST(TraceNotation, WhereOnlyTheTextbooksRuleRaisesTheViewSaysSo) {
    NetworkState net = WhereOnlyTheTextbooksRuleRaises();
    Trace trace;
    BackProp(net, trace);
    ASSERT_EQ(trace.Entries()[4].step->name, "OldDelta5");
    const std::vector<TraceWording> words = TraceWordings(trace, TraceNotation::Textbook, U'.');
    EXPECT_EQ(words[4].textbookError, "Floating point overflow");
    EXPECT_FALSE(words[4].textbookValue.has_value());
    EXPECT_NE(words[4].note.find("the textbook's rule raises here (Floating point overflow)"), std::string::npos)
        << words[4].note;
    EXPECT_EQ(Count(TraceText({{NetworkCommand::BackProp, 0, &trace, "XOR", TraceNotation::Textbook}}), "raises here"),
              1u);

    const std::string json = TraceJson({{NetworkCommand::BackProp, 0, &trace, "XOR", TraceNotation::Textbook}});
    EXPECT_EQ(Count(json, "\"textbook_error\": \"Floating point overflow\""), 1u) << json;
    const std::size_t row = json.find("\"name\": \"OldDelta5\"");
    ASSERT_NE(row, std::string::npos);
    const std::string line = json.substr(row, json.find('\n', row) - row);
    EXPECT_NE(line.find("\"textbook_value\": null, \"textbook_error\""), std::string::npos) << line;

    // In the CSV the empty textbook_value is told from "the same" by its own column.
    const std::string csv = TraceCsv({{NetworkCommand::BackProp, 0, &trace, "XOR", TraceNotation::Textbook}});
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "command,repeat,index,name,formula,value,field_text,symbol,textbook_value,textbook_error");
    const std::size_t csvRow = csv.find(",OldDelta5,");
    ASSERT_NE(csvRow, std::string::npos) << csv;
    const std::string csvLine = csv.substr(csvRow, csv.find('\n', csvRow) - csvRow);
    EXPECT_TRUE(csvLine.ends_with(",,Floating point overflow")) << csvLine;
    EXPECT_EQ(Count(csv, "Floating point overflow"), 1u) << csv;
}

// The textbook's reading of a trace goes by what each step is, not by what
// it is called: worded otherwise, the same steps get the same symbols,
// textbook values, notes and stops.
TEST(TraceNotation, TheTextbooksReadingDoesNotHangOnTheStepsWording) {
    NetworkState second;  // one Cycle in, so every link has a previous change
    second.Input1 = 1.0f;
    second.ExpectedOutput = 1.0f;
    Cycle(second, [](int) {});
    NetworkState raising = WhereOnlyTheTextbooksRuleRaises();
    Trace backprop;
    BackProp(raising, backprop);
    Trace training;
    {
        NetworkState net;
        Random random;
        random.Seed(3);
        struct : TrainingListener {
            void Report(const TrainingReport&) override {}
            void Finished() override {}
        } quiet;
        TrainXor(net, random, quiet, training);
    }
    const struct {
        const char* name;
        Trace trace;
    } cases[] = {{"a Cycle", CycleFromStart(second)},
                 {"a BackProp the textbook's rule stops", backprop},
                 {"a training's last sample", training}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Relabelled relabelled(c.trace);
        const std::vector<TraceWording> words = TraceWordings(c.trace, TraceNotation::Textbook, U'.');
        const std::vector<TraceWording> reworded = TraceWordings(relabelled.trace(), TraceNotation::Textbook, U'.');
        ASSERT_EQ(words.size(), reworded.size());
        int textbookValues = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string step(c.trace.Entries()[i].step->name);
            EXPECT_EQ(reworded[i].symbol, words[i].symbol) << step;
            EXPECT_EQ(reworded[i].textbookValue, words[i].textbookValue) << step;
            EXPECT_EQ(reworded[i].textbookError, words[i].textbookError) << step;
            EXPECT_EQ(reworded[i].note, words[i].note) << step;
            textbookValues += words[i].textbookValue.has_value();
        }
        EXPECT_GT(textbookValues, 0);
    }
}

}  // namespace
}  // namespace korvel
