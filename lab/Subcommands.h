#pragma once

namespace korvel::lab {

// Each subcommand gets the arguments after its own name, with argv[0] naming
// the subcommand as the user would type it ("korvel-lab trace"), creates the
// application object it needs, and returns the process's exit status:
// 0 done, 1 a command of the network raised or the output could not be
// written, 2 a usage error.
int RunTrace(int argc, char** argv);
int RunSurvey(int argc, char** argv);

}  // namespace korvel::lab
