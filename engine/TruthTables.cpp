/*
 * Keeps six fixed two-input truth tables and gives them out either as views into static storage or
 * as training sets that own copies of the text and rows.
 */
#include "engine/TruthTables.h"

namespace korvel {

namespace {

// The digits in a parameter's name are Input1, then Input2, so o10 is the output for (1, 0) and
// comes before o01.
constexpr std::array<XorPattern, 4> Table(float o00, float o10, float o01, float o11) {
    return {{{0.0f, 0.0f, o00}, {1.0f, 0.0f, o10}, {0.0f, 1.0f, o01}, {1.0f, 1.0f, o11}}};
}

// xor first: it is the default everywhere a set can be chosen.
const std::array<TruthTable, 6> kTables{{
    {"xor", "XOR", Table(0, 1, 1, 0)},
    {"and", "AND", Table(0, 0, 0, 1)},
    {"or", "OR", Table(0, 1, 1, 1)},
    {"nand", "NAND", Table(1, 1, 1, 0)},
    {"nor", "NOR", Table(1, 0, 0, 0)},
    {"xnor", "XNOR", Table(1, 0, 0, 1)},
}};

}  // namespace

std::span<const TruthTable> TruthTables() { return kTables; }

const TruthTable* FindTruthTable(std::string_view name) {
    for (const TruthTable& table : kTables) {
        // Points into kTables, so the result stays valid after the loop; iterating by value would
        // leave it dangling.
        if (table.name == name) return &table;
    }
    return nullptr;
}

std::string TruthTableNames() {
    std::string names;
    for (const TruthTable& table : kTables) names += (names.empty() ? "" : ", ") + std::string(table.name);
    return names;
}

TrainingSet SetOf(const TruthTable& table) {
    return {std::string(table.name), std::string(table.caption), {table.rows.begin(), table.rows.end()}};
}

// Relies on xor staying first in kTables.
TrainingSet XorSet() { return SetOf(kTables.front()); }

// The row count isn't checked here; TrainRows raises ERangeError for none or more than 16.
TrainingSet CustomSet(std::vector<XorPattern> rows) {
    return {std::string(kCustomSetName), std::string(kCustomSetCaption), std::move(rows)};
}

}  // namespace korvel
