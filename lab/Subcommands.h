#pragma once

#include <string>

#include "engine/Network.h"
#include "lab/CommandLine.h"
#include "lab/NetworkOptions.h"  // the options the commands share

namespace korvel::lab {

// Each subcommand's face (name, summary, options), for the parser, its
// --help and korvel-lab's own --help.
const Command& TraceCommandLine();
const Command& SurveyCommandLine();
const Command& WorksheetCommandLine();
const Command& MapCommandLine();

// Each subcommand gets the arguments after its own name, argv[0] being its
// name, creates the application object it needs, and returns the process's
// exit status (see kExitDone, kExitFailed, kExitUsage).
int RunTrace(int argc, char** argv);
int RunSurvey(int argc, char** argv);
int RunWorksheet(int argc, char** argv);
int RunMap(int argc, char** argv);

}  // namespace korvel::lab
