/*
 * Gives the trainer's shared state its storage.
 */
#include "ui/TrainerRecord.h"

namespace korvel {

NetworkState Network;
// TForm1's constructor seeds it from the clock.
Random RandomGenerator;

}  // namespace korvel
