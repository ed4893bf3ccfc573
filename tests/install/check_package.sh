#!/usr/bin/env bash
# Builds the Debian package from the build tree (CPack, into a temporary folder) and
# checks it as Debian and a player would meet it: lintian without an error or a warning,
# the control fields, every file of the package with its owner and mode, the installed
# metainfo valid in the pedantic mode, and the game, unpacked into a temporary root,
# started from an unrelated folder without --data, finding its data in the games layout.
# Usage: check_package.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
id=$2
version=$3
work=$(mktemp -d)
lintian_pid=
game=
cleanup() {
  for pid in $lintian_pid $game; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-parsechangelog dpkg-shlibdeps lintian appstreamcli desktop-file-validate man; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps installs it)"
done

arch=$(dpkg --print-architecture)
deb=$work/towareze_${version}_${arch}.deb
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 \
  || fail "cpack failed: $(cat "$work/cpack.log")"
[ -f "$deb" ] || fail "cpack wrote no $(basename "$deb"): $(ls "$work")"

# Lintian runs beside the other checks (it takes the longest); its verdict is read at
# the end.
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>"$work/lintian.err" &
lintian_pid=$!

# The control fields: the name, version and architecture of the file name, a section and
# the dependencies on the libraries the programs link plus a Japanese font.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = towareze ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
depends=$(field Depends)
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libpulse0 \
            "fonts-ipafont-gothic | fonts-noto-cjk"; do
  grep -qF "$need" <<<"$depends" || fail "Depends lacks $need: $depends"
done

# Every file of the package, owned by root, programs and folders 0755, the rest 0644.
dpkg-deb -c "$deb" >"$work/contents"
while read -r mode owner _ _ _ path _; do
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
  case "$mode" in
    d*) [ "$mode" = drwxr-xr-x ] || fail "$path is a folder with mode $mode" ;;
    *)
      case "$path" in
        ./usr/games/*) [ "$mode" = -rwxr-xr-x ] || fail "$path has mode $mode" ;;
        *) [ "$mode" = -rw-r--r-- ] || fail "$path has mode $mode" ;;
      esac ;;
  esac
done <"$work/contents"
awk '$1 !~ /^d/ {print $6}' "$work/contents" | sed 's|^\./|/|' | sort >"$work/files"
{
  printf '%s\n' /usr/games/towareze /usr/games/towareze-pack /usr/games/towareze-arena /usr/games/towareze-screens \
    /usr/share/games/towareze/data/towareze.red /usr/share/games/towareze/wav/re_{1,2,3,4}.wav \
    "/usr/share/applications/$id.desktop" "/usr/share/metainfo/$id.metainfo.xml" \
    "/usr/share/icons/hicolor/scalable/apps/$id.svg" \
    /usr/share/man/man6/towareze.6.gz /usr/share/man/man1/towareze-{pack,arena,screens}.1.gz \
    /usr/share/doc/towareze/copyright /usr/share/doc/towareze/changelog.gz
  for size in 16 32 48 64 128 256; do
    echo "/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  done
} | sort >"$work/expected"
diff -u "$work/expected" "$work/files" >"$work/files.diff" \
  || fail "the package's files differ from the list (- missing, + unexpected): $(cat "$work/files.diff")"

# Unpacked into a temporary root, as dpkg would place it.
root=$work/root
dpkg-deb -x "$deb" "$root"

# The changelog is Debian's format and its latest entry is this version; the copyright
# file is machine-readable and names the licence the metainfo names.
zcat "$root/usr/share/doc/towareze/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] \
  || fail "the changelog's latest entry is not $version"
copyright=$root/usr/share/doc/towareze/copyright
head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright file is not in the machine-readable format"
licence=$(sed -n 's|.*<project_license>\(.*\)</project_license>.*|\1|p' "$root/usr/share/metainfo/$id.metainfo.xml")
[ -n "$licence" ] || fail "the metainfo names no licence"
grep -qx "License: $licence" "$copyright" || fail "the copyright file does not name the licence $licence"

# The metainfo passes the pedantic validation. AppStream 0.16 (Debian 12) reads the
# developer's name from the old developer_name form only and reports the current
# <developer id> form as an unknown tag, an info line; nothing else may be reported.
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 \
  || fail "the metainfo is not valid: $(cat "$work/appstream.log")"
if grep -E '^[EWIP]:' "$work/appstream.log" | grep -v ': unknown-tag developer$' | grep -q .; then
  fail "appstreamcli reported: $(cat "$work/appstream.log")"
fi
grep -q '<developer id="[^"]' "$metainfo" || fail "the metainfo has no <developer id>"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's releases do not name $version"
! grep -q '<developer_name>' "$metainfo" || fail "the metainfo still uses <developer_name>"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "the menu entry is not valid"
for page in man6/towareze.6.gz man1/towareze-pack.1.gz man1/towareze-arena.1.gz man1/towareze-screens.1.gz; do
  MANWIDTH=80 man --warnings -l "$root/usr/share/man/$page" >"$work/page" 2>"$work/man.err" || fail "man -l $page failed"
  [ ! -s "$work/man.err" ] || fail "$page has warnings: $(cat "$work/man.err")"
done
grep -q "/usr/share/games/towareze" <(MANWIDTH=200 man -l "$root/usr/share/man/man6/towareze.6.gz") \
  || fail "the game's manual page does not name /usr/share/games/towareze"

# The packaged game, started from an empty folder without --data, finds its data in
# /usr/share/games/towareze beside /usr/games: its headless mode draws the title from
# the packaged pack, the same picture as the build folder's game draws.
mkdir "$work/elsewhere"
cd "$work/elsewhere"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/games/towareze" --screens shots --scenes title >/dev/null \
  || fail "the packaged game did not find its data"
(cd "$build" && ./towareze --screens "$work/from-build" --scenes title >/dev/null) || fail "the build's game failed"
cmp -s shots/title.png "$work/from-build/title.png" || fail "the packaged game drew another title"
# The game itself moves into the games layout's data folder and keeps running.
QT_QPA_PLATFORM=offscreen "$root/usr/games/towareze" >"$work/game.log" 2>&1 &
game=$!
data=$(cd "$root/usr/share/games/towareze" && pwd -P)
for _ in $(seq 50); do
  [ "$(readlink "/proc/$game/cwd" 2>/dev/null)" = "$data" ] && break
  sleep 0.1
done
[ "$(readlink "/proc/$game/cwd" 2>/dev/null)" = "$data" ] || fail "the packaged game did not move into its data folder"
sleep 1
kill -0 "$game" 2>/dev/null || fail "the packaged game stopped: $(cat "$work/game.log")"
kill "$game"
wait "$game" 2>/dev/null || true
game=
# The packaged tools run.
"$root/usr/games/towareze-arena" perft 4 | grep -q 244 || fail "the packaged towareze-arena does not run"
"$root/usr/games/towareze-pack" list "$root/usr/share/games/towareze/data/towareze.red" >/dev/null \
  || fail "the packaged towareze-pack cannot list the packaged pack"

# Lintian: no error and no warning. The info tags it may still print are listed here,
# each with the reason it is accepted; any other tag fails.
accepted_info=(
  # The pictures and sounds, 94% of the installed size, are in the one package with the
  # programs instead of a separate architecture-independent data package: the whole
  # package is under a megabyte, and one package is simpler to install by hand.
  arch-dep-package-has-big-usr-share
)
# Lintian's own notes (such as running as root) go to standard error; the tags to the
# output.
status=0
wait "$lintian_pid" || status=$?
lintian_pid=
[ "$status" -eq 0 ] || fail "lintian: $(cat "$work/lintian.log" "$work/lintian.err")"
while read -r line; do
  [ -n "$line" ] || continue
  tag=$(awk '{print $3}' <<<"$line")
  ok=
  for a in "${accepted_info[@]}"; do [ "$tag" = "$a" ] && ok=1; done
  [ -n "$ok" ] || fail "lintian: $line"
done <"$work/lintian.log"

echo "package OK: $(basename "$deb"), $(stat -c %s "$deb") bytes"
echo "Depends: $depends"
cat "$work/lintian.log"
