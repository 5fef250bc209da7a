#pragma once

#include "engine/Network.h"
#include "engine/Training.h"

namespace korvel {

// The one network and the one random sequence of the process; they live until
// exit. Only the trainer (TForm1) and its commands write them: a tool window
// reads them through TrainerFace::Record() and Generator() and changes them
// only through TrainerFace::ApplySurveyCell, so it does not include this
// header. Tests set them directly to arrange a case.
extern NetworkState Network;
extern Random RandomGenerator;

}  // namespace korvel
