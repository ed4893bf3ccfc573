#!/usr/bin/env bash
# The game's command line without a display: each case gives the exit status and a text
# that the error output must hold. A mistyped option or a stray word is named and ends
# the program with status 2 before any window opens (a started game would fail here for
# want of a display, with another status). The headless screens give the system's reason
# when they cannot write, and say which pictures were written.
# Usage: command_line.sh GAME BUILD_DIR
set -u
game=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # STATUS TEXT ARGUMENTS...
  local want=$1 text=$2
  shift 2
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= timeout 120 "$game" "$@" >"$work/stdout" 2>"$work/stderr")
  local got=$?
  if [ "$got" != "$want" ] || ! grep -qF -- "$text" "$work/stderr"; then
    echo "FAIL: towareze $* ended with status $got (expected $want); its error output:"
    sed 's/^/  /' "$work/stderr"
    echo "  (expected to hold: $text)"
    failures=$((failures + 1))
  fi
}

check 2 "unknown option '--bogus'" --bogus
check 2 "unknown option '--screen'" --data "$data" --screen shots
check 2 "unknown option '-bogus'" -bogus
check 2 "unexpected argument 'shots'" --data "$data" shots
check 2 "--data needs a directory" --data
check 2 "cannot change into $work/none: No such file or directory" --data "$work/none"

touch "$work/file"
check 1 "cannot create $work/file/shots: Not a directory" --data "$data" --screens "$work/file/shots" --scenes title
[ ! -e "$work/file/shots" ] || { echo "FAIL: a folder appeared under a file"; failures=$((failures + 1)); }

# title.png is a folder: the logo is written, the title cannot be, and the error says so.
mkdir -p "$work/shots/title.png"
check 1 "cannot write $work/shots/title.png: Is a directory" --data "$data" --screens "$work/shots" --scenes logo,title
grep -qF "written before it: $work/shots/logo.png" "$work/stderr" \
  || { echo "FAIL: the error does not name the picture written before it: $(cat "$work/stderr")"; failures=$((failures + 1)); }
[ -s "$work/shots/logo.png" ] || { echo "FAIL: logo.png was not written"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "command line OK"
exit $((failures > 0))
