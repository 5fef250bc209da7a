#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/Network.h"
#include "engine/Trace.h"
#include "engine/Training.h"

namespace korvel {

// The commands that run the network: the buttons', the Step menu's walks
// through the training set, and korvel-lab's.
enum class NetworkCommand : std::uint8_t { Forward, BackProp, Cycle, NextRow, Epoch, Train };

// What a training needs beyond the record; the other commands take the
// record alone.
struct TrainingInputs {
    Random& random;
    TrainingListener& listener;
    std::span<const XorPattern> rows;
    // Next Row's row, moved on to the next one; none: the first row, each time.
    std::size_t* nextRow = nullptr;
};

struct NetworkCommandRow {
    NetworkCommand value;
    std::string_view word;   // as korvel-lab spells it: "forward", "backprop", "cycle", "next-row", "epoch", "train"
    std::string_view title;  // as a heading names it: "Forward", "BackProp", "Cycle", "Next Row", "One Epoch", "Train"
    // Runs it once on the record, writing its trace (a training's holds its
    // last sample); an error goes on to the caller with the trace ended at
    // the store that raised.
    void (*run)(NetworkState& net, TrainingInputs* training, Trace& trace);
};

// In the buttons' order, the walks before the training. The walks and Train
// need the training's inputs (the walks its rows and Next Row's row); the
// others ignore them.
extern const std::array<NetworkCommandRow, 6> kNetworkCommands;

std::span<const NetworkCommandRow> NetworkCommands();  // the table, for its words
const NetworkCommandRow& CommandRow(NetworkCommand command);
std::string_view CommandWord(NetworkCommand command);
std::optional<NetworkCommand> CommandFromWord(std::string_view word);
std::string_view CommandTitle(NetworkCommand command);

// The commands of one step of one row: Forward, BackProp and Cycle.
std::span<const NetworkCommandRow> StepCommands();

}  // namespace korvel
