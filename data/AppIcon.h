#pragma once

#include <QIcon>

namespace korvel {

// The application icon, read from the resource compiled into korvel_icon, so
// the window and taskbar show it without an installed icon theme.
QIcon AppIcon();

// The icon for the window alone: the 48-pixel render. Qt hands the window
// manager every size an icon holds, and decoding the larger renders costs
// milliseconds at every start for bars that show 16 to 48 pixels.
QIcon WindowIcon();

}  // namespace korvel
