/*
 * Keeps one table with a row for each network command and looks rows up by value, by word or as a
 * list. A caller picks a row and calls its run, which hands the record and trace on to the engine
 * routine. The two walks and Train read the training inputs without testing the pointer, so it
 * must not be null for them; the first three rows ignore it. A row's position equals its command's
 * value, and lookup by value depends on that.
 */
#include "engine/NetworkCommands.h"

#include "engine/SetSteps.h"
#include "engine/Words.h"

namespace korvel {

namespace {
constexpr std::array<NetworkCommandRow, 6> kRows{{
    {NetworkCommand::Forward, "forward", "Forward",
     [](NetworkState& net, TrainingInputs*, Trace& trace) { FeedForward(net, trace); }},
    {NetworkCommand::BackProp, "backprop", "BackProp",
     [](NetworkState& net, TrainingInputs*, Trace& trace) { BackProp(net, trace); }},
    {NetworkCommand::Cycle, "cycle", "Cycle",
     [](NetworkState& net, TrainingInputs*, Trace& trace) {
         Cycle(
             net, [](int) {}, trace);
     }},
    {NetworkCommand::NextRow, "next-row", "Next Row",
     [](NetworkState& net, TrainingInputs* training, Trace& trace) {
         // The caller's row moves on only once NextRow has returned, so a step that raises leaves
         // it where it was.
         const std::size_t row = training->nextRow != nullptr ? *training->nextRow : 0;
         const std::size_t next = NextRow(
             net, training->rows, row, [](int) {}, trace);
         if (training->nextRow != nullptr) *training->nextRow = next;
     }},
    {NetworkCommand::Epoch, "epoch", "One Epoch",
     [](NetworkState& net, TrainingInputs* training, Trace& trace) {
         OneEpoch(
             net, training->rows, [](int) {}, trace);
     }},
    {NetworkCommand::Train, "train", "Train",
     [](NetworkState& net, TrainingInputs* training, Trace& trace) {
         TrainRows(net, training->random, training->listener, training->rows, trace);
     }},
}};
// CommandRow indexes by value without a search, so a row out of step with the enumeration has to
// fail the build.
static_assert(
    [] {
        for (std::size_t i = 0; i < kRows.size(); ++i) {
            if (static_cast<std::size_t>(kRows[i].value) != i) return false;
        }
        return true;
    }(),
    "a command's row is at its value");
}  // namespace

const std::array<NetworkCommandRow, 6> kNetworkCommands = kRows;

std::span<const NetworkCommandRow> NetworkCommands() { return kNetworkCommands; }

const NetworkCommandRow& CommandRow(NetworkCommand command) {
    return kNetworkCommands[static_cast<std::size_t>(command)];
}

std::string_view CommandWord(NetworkCommand command) { return CommandRow(command).word; }

std::optional<NetworkCommand> CommandFromWord(std::string_view word) { return FromWord(NetworkCommands(), word); }

std::string_view CommandTitle(NetworkCommand command) { return CommandRow(command).title; }

// Cuts by position: a command inserted among the first three rows would change what this returns.
std::span<const NetworkCommandRow> StepCommands() { return std::span(kNetworkCommands).first(3); }

}  // namespace korvel
