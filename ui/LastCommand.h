#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QString>

#include "engine/NetworkCommands.h"
#include "engine/Trace.h"

namespace korvel {

// The last command the trainer ran with a trace, as the Working window shows
// it. The trainer holds the one value (TrainerFace::LastTraced); a window reads it
// from there when the trainer says it changed, and keeps no copy.
struct LastCommand {
    std::optional<NetworkCommand> command;  // nothing before the first
    Trace trace;                            // every store it made, when recorded
    std::string trainingSet;                // the set it ran on, as the training button names it ("XOR")
    bool recorded = false;                  // false for a training run made while the Working window was closed
    QString error;                          // the message of the error that ended it; empty when it ran to its end

    // A new command: no stores and no error yet.
    void Begin(NetworkCommand name, std::string set, bool record) {
        command = name;
        trainingSet = std::move(set);
        recorded = record;
        trace.Clear();
        error.clear();
    }
};

}  // namespace korvel
