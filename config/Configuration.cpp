#include "config/Configuration.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "files/SafeFile.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"

namespace korvel {

namespace {

struct KeyedField {
    std::string_view key;
    float NetworkState::*field;
};

// The file's order: the three settings, then the nine weights in the
// record's order under their file keys. The reader tests every key on every
// line, so the order matters to the writer only.
constexpr std::array<KeyedField, 3 + kTrainableWeights.size()> kKeyedFields = [] {
    std::array<KeyedField, 3 + kTrainableWeights.size()> keyed{{
        {"LearningRate", &NetworkState::LearningRate},
        {"Momentum", &NetworkState::Momentum},
        {"BiasInput", &NetworkState::BiasInput},
    }};
    for (std::size_t i = 0; i < kTrainableWeights.size(); ++i) {
        keyed[3 + i] = {kTrainableWeights[i].link->configKey, kTrainableWeights[i].weight.field};
    }
    return keyed;
}();

// Six decimals, no exponent, always ".": to_chars ignores the locale, which
// the printf family does not once the toolkit has called setlocale.
// Infinities and not-a-numbers come out as to_chars spells them ("inf",
// "nan"); the reader does not take those for numbers, so such a line loads
// as no change rather than as a bogus value.
std::string ConfigurationText(const NetworkState& net) {
    std::string text;
    text.reserve(12 * 64);
    for (const KeyedField& k : kKeyedFields) {
        // 39 integer digits of the largest single, a sign, a point, six decimals.
        char number[64];
        const auto result = std::to_chars(number, number + sizeof number, static_cast<double>(net.*k.field),
                                          std::chars_format::fixed, 6);
        text.append(k.key);
        text.push_back('=');
        text.append(number, result.ptr);
        text.push_back('\n');
    }
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value after "=": blanks, a sign, digits with an optional "." part (at
// least one digit in all), an optional exponent that counts only when it has
// digits. The scanned token is rounded to single in one step. No value when
// there is no number, when the number does not fit a single (too large), or
// when it is the "0" of a hexadecimal literal, which would otherwise read as
// a silent zero.
std::optional<float> ScanValue(std::string_view text, std::size_t& length) {
    length = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t start = i;  // of the unsigned token handed to from_chars
    const std::size_t intBegin = i;
    while (i < n && IsDigit(text[i])) ++i;
    const std::size_t intEnd = i;
    std::size_t fracBegin = i;
    std::size_t fracEnd = i;
    if (i < n && text[i] == '.') {
        fracBegin = ++i;
        while (i < n && IsDigit(text[i])) ++i;
        fracEnd = i;
    }
    const bool hasPoint = fracBegin != intEnd;
    if (intEnd == intBegin && fracEnd == fracBegin) return std::nullopt;  // "." or nothing
    if (!hasPoint && i < n && (text[i] == 'x' || text[i] == 'X') &&
        text.substr(intBegin, intEnd - intBegin).find_first_not_of('0') == std::string_view::npos)
        return std::nullopt;

    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            expNegative = text[j] == '-';
            ++j;
        }
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j])) {
                // Saturate: only the magnitude matters once it is this large.
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[j] - '0');
                ++j;
            }
            if (expNegative) exponent = -exponent;
            i = j;
        }
    }

    length = i;
    float value = 0.0f;
    const auto result = std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Out of range either way; only the side tells what the correctly
        // rounded single is. The decimal place of the first non-zero digit
        // says which side (the token is not zero, or it would be in range).
        const std::string_view digits = text.substr(intBegin, intEnd - intBegin);
        const std::string_view fraction = text.substr(fracBegin, fracEnd - fracBegin);
        long long place = 0;
        if (const std::size_t k = digits.find_first_not_of('0'); k != std::string_view::npos) {
            place = static_cast<long long>(digits.size() - 1 - k);
        } else {
            place = -static_cast<long long>(fraction.find_first_not_of('0') + 1);
        }
        if (place + exponent >= 0) return std::nullopt;  // beyond the largest single
        value = 0.0f;                                    // underflow rounds to zero
    } else if (result.ec != std::errc() || result.ptr != text.data() + i) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

void ApplyLine(std::string_view line, NetworkState& net) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return;
    std::size_t length = 0;
    const std::optional<float> value = ScanValue(line.substr(equals + 1), length);
    if (!value) return;
    const std::string_view name = line.substr(0, equals);
    for (const KeyedField& k : kKeyedFields) {
        if (name.find(k.key) != std::string_view::npos) net.*k.field = *value;
    }
}

}  // namespace

void WriteConfiguration(std::ostream& out, const NetworkState& net) {
    const std::string text = ConfigurationText(net);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void ReadConfiguration(std::istream& in, NetworkState& net) {
    // One line at a time into a bounded buffer: a line longer than any
    // configuration holds is passed over unread, so a file without line
    // breaks takes no more memory than this.
    constexpr std::size_t kLongestLine = 64 * 1024;
    const auto line = std::make_unique_for_overwrite<char[]>(kLongestLine + 1);
    for (;;) {
        in.getline(line.get(), kLongestLine + 1);
        const auto got = static_cast<std::size_t>(in.gcount());
        // A stream gone bad cut the line short; a line stopped by the bound
        // is skipped to its end; the last line may lack its end.
        if (in.bad() || (in.fail() && in.eof())) return;
        if (in.fail()) {
            in.clear();
            in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
            continue;
        }
        ApplyLine(std::string_view(line.get(), in.eof() ? got : got - 1), net);
    }
}

// A configuration is a few hundred bytes; a file many times that is no
// configuration, whatever it holds.
constexpr std::uintmax_t kLargestFile = 1 << 20;

std::optional<float> ScanConfigurationNumber(std::string_view text, std::size_t& length) {
    return ScanValue(text, length);
}

void SaveConfigurationFile(const std::filesystem::path& path, const NetworkState& net) {
    try {
        WriteWholeFileSafely(path, ConfigurationText(net));
    } catch (const FileError& error) {
        throw Error("Cannot save configuration to '" + path.string() + "': " + error.what());
    }
}

void LoadConfigurationFile(const std::filesystem::path& path, NetworkState& net) {
    try {
        ReadBoundedFile(path, kLargestFile, [&net](std::istream& in) { ReadConfiguration(in, net); });
    } catch (const FileOpenError& error) {
        throw Error("Cannot open configuration '" + path.string() + "': " + error.what());
    } catch (const FileReadError& error) {
        throw Error("Cannot read configuration '" + path.string() + "': " + error.what());
    }
}

}  // namespace korvel
