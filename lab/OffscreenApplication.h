#pragma once

#include <memory>

#include <QGuiApplication>

namespace korvel::lab {

// The application object of a command that draws: sheets and maps are drawn
// into files, never shown, so it runs on the offscreen platform whatever
// QT_QPA_PLATFORM says (a display that is missing, a compositor that is not
// running or a misspelled platform would otherwise end the command). It is
// made from no argument of the user's, so that the toolkit takes none of its
// own options (-platform, -reverse) out of the command's arguments.
std::unique_ptr<QGuiApplication> MakeOffscreenApplication();

}  // namespace korvel::lab
