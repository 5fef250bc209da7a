#!/bin/bash
# The Network window's links, nodes, map and error history as a screen reader
# hears them, through the desktop's accessibility bus (AT-SPI): korvel on a
# virtual display, in a D-Bus session of its own, with View > Network opened
# by its mnemonics. Skipped (77) where the pieces are not installed: Xvfb,
# xdotool, dbus-run-session, at-spi2-core and python3-pyatspi.
# Usage: read_network_window.sh KORVEL
set -u
korvel="${1:?the korvel program}"
here="$(cd "$(dirname "$0")" && pwd)"
launcher=/usr/libexec/at-spi-bus-launcher
for tool in xvfb-run xdotool dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
done
[ -x "$launcher" ] || { echo "needs at-spi2-core"; exit 77; }
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || { echo "needs python3-pyatspi"; exit 77; }

if [ "${1:-}" != "--inside" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- "$0" --inside "$korvel"
fi
korvel="$2"
"$launcher" --launch-immediately &
bus=$!
sleep 1
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$korvel" &
program=$!
# The keys go to the window that has the focus, so they wait for the
# trainer's window to be shown: a sanitizer build on a loaded machine takes
# seconds to get there.
for _ in $(seq 60); do
    xdotool search --onlyvisible --pid "$program" >/dev/null 2>&1 && break
    sleep 0.5
done
sleep 1
# Alt+V opens the View menu, N its Network item.
xdotool key alt+v
sleep 0.5
xdotool key n
sleep 1.5
/usr/bin/python3 "$here/read_network_window.py"
status=$?
kill "$program" "$bus" 2>/dev/null
exit $status
