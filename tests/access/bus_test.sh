#!/bin/sh
# The game on a real accessibility bus: a private session bus, at-spi2-core's bus and
# registry on it, the game in a real window on a virtual X server with Qt's AT-SPI
# bridge on, and a screen reader's client library (pyatspi) reading and pressing what
# the game shows. Skips (77) only when the bus cannot be started here.
#   bus_test.sh GAME SCENARIO_DIR
set -u
game=$1
scenario=$2
here=$(dirname "$0")
py=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in dbus-run-session dbus-send xvfb-run; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing: no private session bus"; exit 77; }
done
[ -x "$launcher" ] || { echo "SKIP: $launcher is missing (at-spi2-core): no accessibility bus"; exit 77; }
"$py" -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing: no client for the bus"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share"
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export TOWAREZE_GAME="$game" TOWAREZE_SCENARIO="$scenario"

exec dbus-run-session -- sh -c '
  "$0" --launch-immediately >/dev/null 2>&1 &
  # The accessibility bus answers once its launcher has taken its name.
  i=0
  until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 50 ]; then echo "SKIP: the accessibility bus does not start"; exit 77; fi
    sleep 0.1
  done
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$1" "$2"
' "$launcher" "$py" "$here/bus_test.py"
