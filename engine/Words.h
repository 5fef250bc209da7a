#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel {

// Every enumeration that is read or written as a word keeps one table of
// rows with a `value` and a `word`; these read it both ways and list it, so
// a word is spelt once and every message and help text that lists the words
// is made from the same rows.

template <class Enum>
struct WordRow {
    Enum value;
    std::string_view word;
};
template <class Enum>
using WordTable = std::span<const WordRow<Enum>>;

template <class Row>
constexpr auto WordOf(std::span<const Row> table, decltype(Row::value) value) -> std::string_view {
    for (const Row& row : table) {
        if (row.value == value) return row.word;
    }
    return {};
}

// The value of a word, compared as given; nothing for an unknown word.
template <class Row>
constexpr auto FromWord(std::span<const Row> table, std::string_view word) -> std::optional<decltype(Row::value)> {
    for (const Row& row : table) {
        if (row.word == word) return row.value;
    }
    return std::nullopt;
}

// "forward, backprop, cycle or train": the words in the table's order, the
// last joined by `last`; the row whose value is `marked` is followed by
// " (default)".
template <class Row>
std::string JoinedWords(std::span<const Row> table, std::string_view last = " or ",
                        std::optional<decltype(Row::value)> marked = std::nullopt) {
    std::string out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) out += i + 1 == table.size() ? last : std::string_view(", ");
        out += table[i].word;
        if (marked && table[i].value == *marked) out += " (default)";
    }
    return out;
}

}  // namespace korvel
