#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Training.h"
#include "survey/CellSummary.h"

namespace korvel {

// What a map shows of each cell.
enum class MapKind {
    Converged,  // the share of the cell's seeds that converged
    Speed,      // the median sample at which the converged ones converged
    Outcomes,   // the cell split into the shares of its four outcomes
};

// One axis of a map: what it varies, and the grid's values along it.
struct MapAxis {
    std::string Name;     // "LearningRate", "Momentum", "Weight5", ...
    std::string Caption;  // what the map prints beside it: "learning rate"
    std::vector<float> Values;
};

// Everything the map draws, whichever survey or axes it comes from.
struct SurveyMapData {
    MapAxis Across;  // left to right
    MapAxis Up;      // bottom to top
    // Cells[up * Across.Values.size() + across]; a cell with no finished run is "not run yet".
    std::vector<CellSummary> Cells;
    std::uint32_t SeedsPerCell = 1;
    std::string Title;  // SurveyMapTitle's, for a survey
    MapKind Kind = MapKind::Converged;
    // The speed scale runs from sample 0 to the run's last sample.
    std::int64_t SamplesPerRun = kSamplesPerRun;
    // A point to ring, (across value, up value): the trainer's own setting.
    // Drawn only when it falls inside the grid.
    std::optional<std::pair<double, double>> Mark;
    std::string MarkCaption = "the trainer's setting";

    const CellSummary* CellAt(std::size_t up, std::size_t across) const {
        const std::size_t index = up * Across.Values.size() + across;
        return index < Cells.size() ? &Cells[index] : nullptr;
    }
};

// The title in plain words: "XOR, random start weights, 20 seeds a cell:
// share that converged (the error sum of 101 samples stays below 1)". The
// command line and the window both take it from here.
std::string SurveyMapTitle(std::string_view setCaption, std::string_view start, std::uint32_t seeds, MapKind kind,
                           double convergedBelow);

}  // namespace korvel
