#!/usr/bin/env bash
# Windows: cross-builds lyraskein.exe with mingw-w64, runs the unit and
# end-to-end tests under Wine, and converts every bundled song with both the
# Windows and the Linux program, which must write the same bytes, also with
# the words turned into another character set.
#
# LYRASKEIN_HOST_BINARY names a Linux lyraskein already built from this tree;
# without it one is built (program only) in build-windows-host.
set -euo pipefail
cd "$(dirname "$0")/.."

step_start=$SECONDS
elapsed() { echo "   ($((SECONDS - step_start)) s since the step began)"; }

echo "== Windows: installing mingw-w64 and Wine"
export DEBIAN_FRONTEND=noninteractive
if [[ -z ${LYRASKEIN_PACKAGES_INSTALLED:-} ]]; then
  apt-get update -qq
  grep -v '^#' .ci/packages.txt | xargs apt-get install -y -qq --no-install-recommends >/dev/null
fi
elapsed

# Debian 12 puts no wine64 command on the path: the 64-bit loader sits in
# Wine's library folder.
WINE64=$(command -v wine64 || dpkg -L wine64 | grep -m1 '/wine64$')
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$PWD/build-windows-wine}
mkdir -p "$WINEPREFIX"

# One Wine server for the whole step: without it every test start waits
# some 4 s for Wine to come up cold. The first program also starts Wine's
# own services, which stay as long as the server and would hold any pipe
# they inherit (ctest would wait for them): they get /dev/null instead.
wineserver -p >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
"$WINE64" cmd.exe /c exit </dev/null >/dev/null 2>&1
echo "== Windows: Wine ready"
elapsed

echo "== Windows: build (cmake --preset windows)"
cmake --preset windows >/dev/null
cmake --build --preset windows
elapsed

echo "== Windows: tests under Wine (ctest --preset windows)"
# The preset runs a failed test once more: Wine now and then fails to start a
# program while it is loaded (seen once at 357 tests: no output, and the test
# alone passes); a test that fails twice fails the run.
ctest --preset windows
elapsed

echo "== Windows: every bundled song, Windows program against Linux program"
host=${LYRASKEIN_HOST_BINARY:-}
if [ -z "$host" ]; then
  cmake -S . -B build-windows-host -DLYRASKEIN_TESTS=OFF >/dev/null
  cmake --build build-windows-host --target lyraskein -j2 >/dev/null
  host=build-windows-host/lyraskein
fi
exe=build-windows/lyraskein.exe
out=$(mktemp -d)
failures=0
agrees() {  # agrees NAME LINUX WINDOWS: the same status, and the same script or none
  [ "$2" -eq "$3" ] &&
    { cmp -s "$out/$1.linux.wrd" "$out/$1.windows.wrd" ||
      { [ ! -e "$out/$1.linux.wrd" ] && [ ! -e "$out/$1.windows.wrd" ]; }; }
}
run_windows() {  # run_windows NAME INPUT [SWITCH]: prints the status; no script is left from before
  local name=$1 input=$2 status=0
  shift 2
  rm -f "$out/$name.windows.wrd"
  "$WINE64" "$exe" "$input" "$out/$name.windows.wrd" "$@" </dev/null >/dev/null \
    2>"$out/$name.windows.err" || status=$?
  echo "$status"
}
compare() {  # compare NAME INPUT [SWITCH]
  local name=$1 input=$2 linux=0 windows
  shift 2
  "$host" "$input" "$out/$name.linux.wrd" "$@" >/dev/null 2>&1 || linux=$?
  windows=$(run_windows "$name" "$input" "$@")
  if agrees "$name" "$linux" "$windows"; then
    echo "   same: $name (status $linux)"
    return
  fi
  # Wine now and then fails to start a program while it is loaded (status 1,
  # no output, as in the tests above): a second start tells that from a
  # difference, which the run shows either way.
  echo "   first start differed: $name (status $linux on Linux, $windows on Windows; its" \
    "standard error: $(head -c 300 "$out/$name.windows.err"))"
  windows=$(run_windows "$name" "$input" "$@")
  if agrees "$name" "$linux" "$windows"; then
    echo "   same at the second start: $name (status $linux)"
  else
    echo "   DIFFERENT: $name (status $linux on Linux, $windows on Windows:" \
      "$(head -c 300 "$out/$name.windows.err"))"
    failures=$((failures + 1))
  fi
}
for song in tests/fixtures/songs/*.txt; do
  name=$(basename "$song" .txt)
  compare "$name" "$song"
  compare "$name.nohyphen" "$song" /nohyphen
  compare "$name.kar" "$song" /kar
  compare "$name.karaoke" "$song" /karaoke
done
for song in tests/fixtures/songs/*.mid tests/fixtures/songs/*.kar tests/fixtures/xf/*.mid; do
  compare "$(basename "$song")" "$song"
  compare "$(basename "$song").karaoke" "$song" --karaoke
done
# The words turned into another set by each system's own converter, and
# into ASCII by the program's own table.
for song in tests/fixtures/encodings/*.mid tests/fixtures/encodings/*.kar \
    tests/fixtures/songs/Schubert_Standchen.mid; do
  compare "$(basename "$song")" "$song"
  compare "$(basename "$song").utf-8" "$song" --to=utf-8
  compare "$(basename "$song").shift_jis" "$song" --to=shift_jis
  compare "$(basename "$song").ascii" "$song" --to=ascii
done
rm -rf "$out"
elapsed
if [ "$failures" -ne 0 ]; then
  echo "$failures scripts differ between the Windows and the Linux program"
  exit 1
fi
