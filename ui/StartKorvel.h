#pragma once

#include <functional>

namespace korvel {

// The whole program: the application object, the icon and title, the decimal
// separator, the two windows and the event loop. `windowsCreated` runs once
// the windows exist and before the loop starts; the start-up benchmark hooks
// in there, the shipped program passes nothing. Returns the exit status.
int StartKorvel(int argc, char** argv, const std::function<void()>& windowsCreated = {});

}  // namespace korvel
