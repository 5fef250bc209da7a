#pragma once

#include <QIcon>

namespace korvel {

// The application icon, read from the resource compiled into korvel_icon, so
// the window and taskbar show it without an installed icon theme.
QIcon AppIcon();

} // namespace korvel
