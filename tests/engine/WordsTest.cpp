// The commands' table and the one reading of every table of words.
#include "engine/Words.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "engine/NetworkCommands.h"
#include "engine/SetSteps.h"
#include "engine/RunOutcome.h"
#include "engine/Training.h"

namespace korvel {
namespace {

enum class Fruit { Apple, Pear, Plum };
// The array has static lifetime, so the view returned by the function below stays valid after the
// call.
constexpr std::array<WordRow<Fruit>, 3> kFruit{{{Fruit::Apple, "apple"}, {Fruit::Pear, "pear"}, {Fruit::Plum, "plum"}}};
constexpr WordTable<Fruit> Fruits() { return kFruit; }

TEST(Words, ReadBothWaysAndListed) {
    // Checked at compile time, which also shows that a lookup in either direction can be used in
    // constant expressions.
    static_assert(WordOf(Fruits(), Fruit::Pear) == "pear");
    static_assert(FromWord(Fruits(), "plum") == Fruit::Plum);
    EXPECT_EQ(FromWord(Fruits(), "Plum"), std::nullopt);  // compared as given
    EXPECT_EQ(FromWord(Fruits(), ""), std::nullopt);
    EXPECT_EQ(JoinedWords(Fruits()), "apple, pear or plum");
    EXPECT_EQ(JoinedWords(Fruits(), ", "), "apple, pear, plum");
    // The mark follows the word it belongs to and leaves the separators as they were.
    EXPECT_EQ(JoinedWords(Fruits(), " or ", std::optional(Fruit::Pear)), "apple, pear (default) or plum");
    // With one word no separator appears, and with two only the last one does, so the comma is
    // first needed at three.
    EXPECT_EQ(JoinedWords(Fruits().first(1)), "apple");
    EXPECT_EQ(JoinedWords(Fruits().first(2)), "apple or pear");
}

// Each table reads its own words back, and no word stands for two values.
template <class Row>
void ExpectRoundTrip(std::span<const Row> table, const char* name) {
    // Collects the words seen so far; insert reports false for a repeated one, which would make
    // reading it back ambiguous.
    std::set<std::string> words;
    for (const Row& row : table) {
        EXPECT_EQ(FromWord(table, row.word), row.value) << name << ": " << row.word;
        EXPECT_EQ(WordOf(table, row.value), row.word) << name;
        EXPECT_TRUE(words.insert(std::string(row.word)).second) << name << ": " << row.word;
    }
}

TEST(Words, EveryTableReadsItsOwnWordsBack) {
    ExpectRoundTrip(NetworkCommands(), "commands");
    ExpectRoundTrip(OutcomeWords(), "outcomes");
    // The literal texts pin the order of the rows as well as their words, so adding or moving a
    // command has to be matched here.
    EXPECT_EQ(JoinedWords(NetworkCommands()), "forward, backprop, cycle, next-row, epoch or train");
    EXPECT_EQ(JoinedWords(StepCommands()), "forward, backprop or cycle");
    EXPECT_EQ(JoinedWords(OutcomeWords(), ", "), "converged, falling, flat, error");
}

// A command's runner is its routine: the same stores, the same record.
TEST(NetworkCommands, EachRunsItsRoutine) {
    NetworkState start;
    start.Input1 = 1.0f;
    start.ExpectedOutput = 1.0f;
    // A forward pass first gives the backward pass real outputs and a real error to work on, so
    // that command is tried on its own.
    FeedForward(start);
    // One listener serves both ways of running, so its count is the total over the two and is
    // checked only for being above zero.
    struct : TrainingListener {
        void Report(const TrainingReport&) override { ++reports; }
        void Finished() override {}
        int reports = 0;
    } listener;
    // The expected side: calls the routine of each command by name, without the table. A new
    // command needs a case here, or its direct run does nothing and is compared with a real one.
    const auto direct = [&](NetworkCommand command, NetworkState& net, Trace& trace) {
        Random random;
        // The same seed as the table's run below. Each call makes its own generator, so one
        // command's draws cannot affect the next.
        random.Seed(5);
        switch (command) {
            case NetworkCommand::Forward:
                FeedForward(net, trace);
                break;
            case NetworkCommand::BackProp:
                BackProp(net, trace);
                break;
            case NetworkCommand::Cycle:
                Cycle(
                    net, [](int) {}, trace);
                break;
            case NetworkCommand::NextRow:
                NextRow(
                    net, XorPatterns, 0, [](int) {}, trace);
                break;
            case NetworkCommand::Epoch:
                OneEpoch(
                    net, XorPatterns, [](int) {}, trace);
                break;
            case NetworkCommand::Train:
                TrainRows(net, random, listener, XorPatterns, trace);
                break;
        }
    };
    for (const NetworkCommandRow& row : NetworkCommands()) {
        // Each way gets its own copy of the start record, and neither sees what an earlier command
        // changed.
        NetworkState byRoutine = start, byTable = start;
        Trace routineTrace, tableTrace;
        direct(row.value, byRoutine, routineTrace);
        Random random;
        random.Seed(5);
        TrainingInputs inputs{random, listener, XorPatterns};
        row.run(byTable, &inputs, tableTrace);
        // The lengths must agree before the loop, which reads both traces by one index.
        ASSERT_EQ(tableTrace.Entries().size(), routineTrace.Entries().size()) << row.word;
        for (std::size_t i = 0; i < tableTrace.Entries().size(); ++i) {
            EXPECT_EQ(tableTrace.Entries()[i].step, routineTrace.Entries()[i].step) << row.word << " " << i;
            // The values are compared step by step, so a difference is found where it arises even
            // if the final record happens to agree.
            EXPECT_EQ(tableTrace.Entries()[i].value, routineTrace.Entries()[i].value) << row.word << " " << i;
        }
        EXPECT_EQ(byTable.Weight1, byRoutine.Weight1) << row.word;
        EXPECT_EQ(byTable.Output5, byRoutine.Output5) << row.word;
        EXPECT_EQ(CommandFromWord(row.word), row.value);
        // Addresses are compared: the lookup must return the row in the table itself, not a copy,
        // so the loop has to take its rows by reference.
        EXPECT_EQ(&CommandRow(row.value), &row);
    }
    EXPECT_EQ(CommandTitle(NetworkCommand::BackProp), "BackProp");
    EXPECT_GT(listener.reports, 0);
}

}  // namespace
}  // namespace korvel
