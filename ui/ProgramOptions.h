#pragma once

#include <cstdio>
#include <optional>

namespace korvel {

// korvel's own command line, read before the application object exists, so
// that --help and --version answer without a display: --help (-h) and
// --version (-v) print and end the program with status 0, and an option or
// argument that is neither korvel's nor one of Qt's own (-platform NAME,
// -style NAME, -reverse, ...) is a usage error with status 2. Returns the
// exit status when the program is to end there, nothing when it goes on to
// open its window with the arguments untouched.
std::optional<int> AnswerCommandLine(int argc, char** argv, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace korvel
