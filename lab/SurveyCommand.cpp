#include <cstdio>

#include "lab/Subcommands.h"

namespace korvel::lab {

int RunSurvey(int /*argc*/, char** argv) {
    std::fprintf(stderr, "%s: not available in this build\n", argv[0]);
    return 2;
}

}  // namespace korvel::lab
