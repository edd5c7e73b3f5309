#!/usr/bin/env bash
# Continuous integration for installing: lints the manual page; installs
# after the quick start's program-only build (the manual page comes with the
# program, and cpack builds no test); builds the Debian package with CPack,
# installs it with dpkg and runs what it installed (its version, one
# conversion, its manual page).
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
if [[ -z ${LYRASKEIN_PACKAGES_INSTALLED:-} ]]; then
  apt-get update -qq
  grep -v '^#' .ci/packages.txt | xargs apt-get install -y -qq --no-install-recommends >/dev/null
fi

echo "== manual page: groff -man -ww -z"
lint=$(groff -man -ww -z doc/lyraskein.1 2>&1)
if [[ -n "$lint" ]]; then
  echo "$lint"
  exit 1
fi

echo "== install after a program-only build (the quick start's first command)"
only=${PACKAGE_ONLY_BUILD:-build-program-only}
prefix=$(mktemp -d)
# The tests are configured (GoogleTest is installed) but not built.
cmake -S . -B "$only" -DLYRASKEIN_WERROR=ON >/dev/null
cmake --build "$only" -j2 --target lyraskein
cmake --install "$only" --prefix "$prefix"
[[ -x "$prefix/bin/lyraskein" ]] || { echo "no program in $prefix/bin"; exit 1; }
ls "$prefix"/share/man/man1/lyraskein.1* >/dev/null || { echo "no manual page in $prefix"; exit 1; }
(cd "$only" && cpack -G DEB >/dev/null)
ls "$only"/lyraskein_*.deb >/dev/null
for test in unit_tests e2e_tests; do
  [[ ! -e "$only/tests/$test" ]] || { echo "cpack built the tests ($test)"; exit 1; }
done
rm -rf "$prefix"
echo "installed the program and its manual page; cpack built no test"

build=${PACKAGE_BUILD:-build-package}
echo "== Debian package (${build})"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DLYRASKEIN_TESTS=OFF -DLYRASKEIN_WERROR=ON \
  >/dev/null
cmake --build "$build" -j2
(cd "$build" && cpack -G DEB)
package=$(ls "$build"/lyraskein_*.deb)
dpkg-deb --info "$package"
dpkg-deb --contents "$package"
dpkg -i "$package"

echo "== the installed program"
installed=$(command -v lyraskein)
[[ "$installed" == /usr/bin/lyraskein ]] || { echo "installed as $installed"; exit 1; }
version=$(lyraskein --version)
# The version CMake gave the package (its project version) is the program's.
expected="lyraskein $(dpkg-query -W -f='${Version}' lyraskein)"
[[ "$version" == "$expected" ]] || { echo "--version says '$version', not '$expected'"; exit 1; }
echo "$version"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/twinkle.kar "$work/"
# A song gets the karaoke display; --plain its words beat by beat.
lyraskein "$work/twinkle.kar"
cmp "$work/twinkle.wrd" tests/fixtures/golden/twinkle.karaoke.wrd
lyraskein "$work/twinkle.kar" "$work/plain.wrd" --plain
cmp "$work/plain.wrd" tests/fixtures/golden/twinkle.kar.wrd
echo "converted twinkle.kar: both scripts match their golden copies"

page=$(man -w lyraskein)
echo "manual page: $page"
[[ "$page" == /usr/share/man/man1/lyraskein.1* ]] || { echo "man -w gives $page"; exit 1; }
man lyraskein 2>/dev/null | grep -q 'turn the lyrics of a MIDI song' || {
  echo "man lyraskein does not show the page"
  exit 1
}
echo "== package: all good"
