/*
 * Copies a formula to the output in one pass from left to right, with the callback's text in place
 * of each whole name; inserted text is not searched again, so a name inside it stays.
 */
#include "text/FormulaText.h"

namespace korvel {

namespace {

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string SubstituteNames(std::string_view formula, std::span<const std::string_view> names,
                            const std::function<std::string(std::size_t name, std::size_t at)>& text) {
    std::string out;
    std::size_t i = 0;
    while (i < formula.size()) {
        std::size_t found = names.size();
        if (i == 0 || !IsNameChar(formula[i - 1])) {
            for (std::size_t n = 0; n < names.size(); ++n) {
                const std::string_view name = names[n];
                const std::size_t end = i + name.size();
                // An empty name would match without moving i and loop forever, so it is skipped.
                // "net" is not found in "net5", and of two equal names the first index wins.
                if (!name.empty() && formula.substr(i, name.size()) == name &&
                    (end == formula.size() || !IsNameChar(formula[end]) || !IsNameChar(name.back())) &&
                    (found == names.size() || name.size() > names[found].size())) {
                    found = n;
                }
            }
        }
        if (found == names.size()) {
            out.push_back(formula[i++]);
            continue;
        }
        out += text(found, i);
        i += names[found].size();
    }
    return out;
}

}  // namespace korvel
