#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks it as a desktop would see it:
# every file in its place, the menu entry and the metainfo valid, the icons at their
# sizes, the manual page rendering without warnings, and the installed game starting
# from an unrelated folder and finding its data without --data.
# Usage: check_install.sh BUILD_DIR APP_ID
set -euo pipefail
build=$(cd "$1" && pwd)
id=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in desktop-file-validate appstreamcli man od; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/towareze bin/towareze-pack bin/towareze-arena bin/towareze-screens \
         share/towareze/data/towareze.red share/towareze/wav/re_{1,2,3,4}.wav \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/man/man6/towareze.6 \
         share/man/man1/towareze-pack.1 share/man/man1/towareze-arena.1 share/man/man1/towareze-screens.1; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in bin/towareze bin/towareze-pack bin/towareze-arena bin/towareze-screens; do
  [ -x "$prefix/$f" ] || fail "$f is not executable"
done

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "the menu entry is not valid"
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the menu entry names another icon"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo is not valid"

# WIDTHxHEIGHT of a PNG, from its header.
png_size() {
  [ "$(od -An -tx1 -N8 "$1" | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "not-a-png"; return; }
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(( ((w1 * 256 + w2) * 256 + w3) * 256 + w4 ))x$(( ((h1 * 256 + h2) * 256 + h3) * 256 + h4 ))"
}
# Each PNG icon is a picture of its folder's size.
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  dims=$(png_size "$png")
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done
# Each screenshot the metainfo lists is a file of docs/screens, of the size it states.
source_dir=$(sed -n 's/^towareze_SOURCE_DIR:STATIC=//p' "$build/CMakeCache.txt")
shots=$(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\([a-z]*\.png\)</image>.*|\3 \1x\2|p' \
        "$prefix/share/metainfo/$id.metainfo.xml")
[ "$(wc -l <<<"$shots")" = "$(grep -c '<screenshot[ >]' "$prefix/share/metainfo/$id.metainfo.xml")" ] \
  || fail "a screenshot of the metainfo has no source image with its size"
while read -r name dims; do
  [ -f "$source_dir/docs/screens/$name" ] || fail "the screenshot $name is not in docs/screens"
  [ "$(png_size "$source_dir/docs/screens/$name")" = "$dims" ] || fail "the screenshot $name is not $dims"
done <<<"$shots"

# The manual page renders, without a warning, and documents every option of --help.
page=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/towareze.6" 2>"$work/man.err") || fail "man -l failed"
[ ! -s "$work/man.err" ] || fail "the manual page has warnings: $(cat "$work/man.err")"
for option in $("$prefix/bin/towareze" --help | grep -o -- '--[a-z]*' | sort -u); do
  grep -q -- "$option" <<<"$page" || fail "the manual page does not document $option"
done
# The tools' pages render without a warning and name every command of their --help.
for tool in towareze-pack towareze-arena towareze-screens; do
  page=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$tool.1" 2>"$work/man.err") || fail "man -l $tool.1 failed"
  [ ! -s "$work/man.err" ] || fail "the manual page of $tool has warnings: $(cat "$work/man.err")"
  for command in $("$prefix/bin/$tool" --help | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' | sort -u); do
    grep -qw -- "$command" <<<"$page" || fail "the manual page of $tool does not document $command"
  done
done

# The installed pack tool reads the content folder of the working directory, not the
# source tree it was built from: in an empty folder its lint finds no scenario, and
# from the source tree's top it passes.
mkdir "$work/no-content"
(cd "$work/no-content" && "$prefix/bin/towareze-pack" lint >/dev/null 2>&1) \
  && fail "the installed towareze-pack lints a scenario in a folder without content/ (a built-in path?)"
(cd "$source_dir" && "$prefix/bin/towareze-pack" lint >/dev/null 2>&1) \
  || fail "the installed towareze-pack does not lint the source tree's content/ from its top"

# Started from an empty folder without --data, the installed game finds its data: its
# headless mode (towareze-screens, run from the data folder the game found) draws the
# title from the installed pack, the same picture as the build
# folder's game draws.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/towareze" --screens shots --scenes title >/dev/null \
  || fail "the installed game did not find its data"
(cd "$build" && ./towareze --screens "$work/from-build" --scenes title >/dev/null) || fail "the build's game failed"
cmp -s shots/title.png "$work/from-build/title.png" || fail "the installed game drew another title"
# The game itself, started the same way without a display, moves into its installed data
# folder and keeps running with its window open. What it keeps between runs goes to the
# XDG folders, here temporary ones; a game that has only started writes nothing there.
mkdir -m 700 "$work/runtime"
XDG_CONFIG_HOME="$work/xdg-config" XDG_DATA_HOME="$work/xdg-data" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen "$prefix/bin/towareze" >"$work/game.log" 2>&1 &
game=$!
trap 'kill "$game" 2>/dev/null || true; rm -rf "$work"' EXIT
data=$(cd "$prefix/share/towareze" && pwd -P)
for _ in $(seq 50); do
  [ "$(readlink "/proc/$game/cwd" 2>/dev/null)" = "$data" ] && break
  sleep 0.1
done
[ "$(readlink "/proc/$game/cwd" 2>/dev/null)" = "$data" ] || fail "the installed game did not move into its data folder"
sleep 2
kill -0 "$game" 2>/dev/null || fail "the installed game stopped: $(cat "$work/game.log")"
kill "$game"
wait "$game" 2>/dev/null || true
[ ! -e "$work/xdg-config" ] && [ ! -e "$work/xdg-data" ] || fail "the game wrote before anything changed"
# The one line a game without a sound server prints is the sound's (the test has none).
! grep '^towareze:' "$work/game.log" | grep -vq 'no sound server or sound device answers' \
  || fail "the game reported: $(cat "$work/game.log")"
# The same program without its installed data has nothing to draw.
mkdir "$work/alone"
cp "$prefix/bin/towareze" "$work/alone/"
if "$work/alone/towareze" --screens shots2 --scenes title >/dev/null 2>&1; then
  fail "a game without data reported success"
fi
echo "install OK: $prefix"
