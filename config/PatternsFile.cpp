/*
 * Turns the argument that names a training set into its rows. ChoosePatterns looks among the
 * built-in tables first and otherwise has LoadPatternsFile open the path and pass a size-limited
 * stream to ReadPatternsCsv. That function pulls the lines through one LineReader, whose count
 * gives the messages their line number, and ReadRow and ReadValue turn each row into three
 * singles. The first fault ends the reading with a PatternsError, so no partial set is returned.
 */
#include "config/PatternsFile.h"

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "config/Configuration.h"
#include "files/SafeFile.h"
#include "engine/QuotedText.h"
#include "engine/TruthTables.h"

namespace korvel {

namespace {

constexpr std::string_view kHeader = "Input1,Input2,ExpectedOutput";
// In the header's order, since ReadRow picks the name for a message by the value's position.
constexpr std::array<std::string_view, 3> kColumns{"Input1", "Input2", "ExpectedOutput"};
// Sixteen rows of three singles fit in a few kilobytes; anything this large is
// no training set, whatever it holds.
constexpr std::uintmax_t kLargestFile = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A piece of the file as a message quotes it: a long line is cut short.
std::string Quoted(std::string_view text) { return QuotedText(text, 40); }

class LineReader {
public:
    LineReader(std::istream& in, std::string_view source) : in_(in), source_(source) {}

    // The next line without its ending; false at the end of the input.
    bool Next(std::string& line) {
        if (!std::getline(in_, line)) return false;
        ++number_;
        if (number_ == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);  // a spreadsheet's byte order mark
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    int Number() const { return number_; }

    [[noreturn]] void Fail(int line, const std::string& reason) const {
        throw PatternsError(std::string(source_) + ":" + std::to_string(line) + ": " + reason);
    }

private:
    std::istream& in_;
    // A view, so the caller's text must outlive the reader.
    std::string_view source_;
    int number_ = 0;
};

float ReadValue(const LineReader& lines, std::string_view column, std::string_view text) {
    // The scanner takes the blanks in front; the ones behind are dropped here.
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    std::size_t length = 0;
    const std::optional<float> value = ScanConfigurationNumber(text, length);
    const std::string field = Quoted(text);
    // Checked before the missing value, because a number that is too large still has its full
    // length: "1e39" gives length 4 and no value, and belongs to the range message below. "1.5x"
    // stops at 3 of 4 characters and fails here. An empty field has length 0 equal to its size,
    // hence the separate test for 0.
    if (length == 0 || length != text.size()) {
        lines.Fail(lines.Number(), std::string(column) + ": " + EConvertError(field).what());
    }
    if (!value) lines.Fail(lines.Number(), std::string(column) + ": '" + field + "' is beyond the range of a single");
    return *value;
}

XorPattern ReadRow(const LineReader& lines, std::string_view line) {
    std::array<float, 3> values{};
    std::size_t count = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = line.find(',', begin);
        const std::string_view text = line.substr(begin, comma == std::string_view::npos ? line.npos : comma - begin);
        // Values past the third are counted but not parsed, so "0,1,1,7" is reported as 4 values;
        // a trailing comma counts as one more too.
        if (count < values.size()) values[count] = ReadValue(lines, kColumns[count], text);
        ++count;
        if (comma == std::string_view::npos) break;
        begin = comma + 1;
    }
    if (count != values.size()) {
        lines.Fail(lines.Number(), std::to_string(count) + " values, not 3 (" + std::string(kHeader) + ")");
    }
    return {values[0], values[1], values[2]};
}

}  // namespace

std::vector<XorPattern> ReadPatternsCsv(std::istream& in, std::string_view source) {
    LineReader lines(in, source);
    std::string line;
    if (!lines.Next(line)) lines.Fail(1, "empty; the first line must be " + std::string(kHeader));
    if (line != kHeader) lines.Fail(1, "the header is '" + Quoted(line) + "', not " + std::string(kHeader));
    std::vector<XorPattern> rows;
    while (lines.Next(line)) {
        // Skipped lines have already been counted, so later messages still match the file's own
        // numbering.
        if (line.empty()) continue;
        if (rows.size() == kMaxTrainingRows) {
            lines.Fail(lines.Number(), "more than " + std::to_string(kMaxTrainingRows) + " rows");
        }
        rows.push_back(ReadRow(lines, line));
    }
    if (rows.empty()) {
        // Points at the line where a row was expected: 2 for a file with only the header.
        lines.Fail(lines.Number() + 1,
                   "no rows after the header (1 to " + std::to_string(kMaxTrainingRows) + " are needed)");
    }
    return rows;
}

std::vector<XorPattern> LoadPatternsFile(const std::filesystem::path& path) {
    std::vector<XorPattern> rows;
    try {
        ReadBoundedFile(path, kLargestFile, [&](std::istream& in) { rows = ReadPatternsCsv(in, path.string()); });
    } catch (const FileOpenError& error) {
        throw PatternsError("Cannot open training set '" + path.string() + "': " + error.what());
    } catch (const FileReadError& error) {
        throw PatternsError("Cannot read training set '" + path.string() + "': " + error.what());
    }
    return rows;
}

TrainingSet ChoosePatterns(const std::string& argument) {
    // A table's name wins over a file of the same name in the current folder.
    if (const TruthTable* table = FindTruthTable(argument)) return SetOf(*table);
    // A mistyped name ("XOR", "andd") is told apart from a missing file.
    std::error_code ignored;
    if (argument.find_first_of("./") == std::string::npos && !std::filesystem::exists(argument, ignored)) {
        throw PatternsError("'" + argument + "' is neither a training set (" + TruthTableNames() + ") nor a file");
    }
    return CustomSet(LoadPatternsFile(argument));
}

}  // namespace korvel
