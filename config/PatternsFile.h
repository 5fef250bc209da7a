#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Errors.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"

namespace korvel {

// A file or name that gives no training set; the message names the file and
// line where there is one ("rows.csv:3: ...").
class PatternsError : public Error {
public:
    using Error::Error;
};

// The rows of a training-set CSV: the header Input1,Input2,ExpectedOutput,
// then 1 to kMaxTrainingRows rows of three values, each read as a .kvl value
// is ("." separator, no infinities, not-a-numbers or hexadecimal, within the
// single range) and consumed whole; blanks around a value, "\r\n" endings
// and empty lines are allowed. `source` names the file in the messages.
std::vector<XorPattern> ReadPatternsCsv(std::istream& in, std::string_view source);

// The file's rows as above; a file that cannot be opened or read is a
// PatternsError too.
std::vector<XorPattern> LoadPatternsFile(const std::filesystem::path& path);

// The set an argument names: a table's name (see TruthTables(), compared as
// given), else the path of a training-set CSV, whose rows are a custom set.
TrainingSet ChoosePatterns(const std::string& argument);

}  // namespace korvel
