#!/usr/bin/env bash
# Takes the screenshot of the whole window that the metainfo lists first: the game from
# BUILD_DIR in a real window with its menu bar on a virtual X server, showing the title,
# cut out of the screen at the window's place and size and saved as OUT (a PNG).
# Usage: desktop/window_screenshot.sh BUILD_DIR OUT.png   (needs xvfb-run, xwininfo and
# ImageMagick's import)
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUT.png" >&2; exit 2; }
build=$(cd "$1" && pwd)
out=$(realpath -m "$2")
if [ -z "${TOWAREZE_SHOT_INSIDE:-}" ]; then
  exec env TOWAREZE_SHOT_INSIDE=1 xvfb-run -a -s "-screen 0 800x600x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR
"$build/towareze" --data "$build" &
game=$!
trap 'kill "$game" 2>/dev/null || true' EXIT
# The logo shows for a moment, then the title is wiped in.
id=
for _ in $(seq 100); do
  id=$(xwininfo -root -tree | grep -F '"トワレーゼ 体験版": ("towareze" "towareze")' | awk '{print $1}' | head -n1 || true)
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "the game's window did not appear" >&2; exit 1; }
sleep 4
# The game's top-level window (the one of class towareze; Qt keeps small helper windows
# of the same title) and its absolute place on the screen.
read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
  /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
echo "$out: ${w}x${h}"
