#!/usr/bin/env bash
# Makes the golden files of tests/fixtures/goldens.txt again, each from its
# row's input and switches, after a deliberate change of the output:
#   tests/remake_goldens.sh BINARY [GOLDEN...]
# remakes every golden file (or those named, e.g. twinkle.lrc) with BINARY
# (e.g. build/lyraskein). Read each remade file before it is kept (git diff)
# and play it again in the player tests.
#   tests/remake_goldens.sh --check BINARY
# makes them in a folder of its own and fails naming each one that is not
# its golden file (the list and this script are held to the goldens so).
set -euo pipefail

check=false
if [[ ${1:-} == --check ]]; then
  check=true
  shift
fi
if [[ $# -lt 1 ]]; then
  echo "usage: $0 [--check] BINARY [GOLDEN...]" >&2
  exit 2
fi
binary=$(realpath "$1")
shift
fixtures=$(cd "$(dirname "$0")/fixtures" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wanted() {  # wanted GOLDEN: whether the command line asks for it
  [[ ${#names[@]} -eq 0 ]] && return 0
  local name
  for name in "${names[@]}"; do [[ $name == "$1" ]] && return 0; done
  return 1
}
names=("$@")

made=0
differ=0
while read -r input golden switches; do
  [[ -z $input || $input == \#* || -z ${golden:-} ]] && continue
  wanted "$golden" || continue
  # Written as the test writes it (song.EXT), then moved, so that the name
  # of the output can't make the two differ.
  output="$work/song.${golden##*.}"
  # The switches are words: split on blanks, as the test splits them.
  # shellcheck disable=SC2086
  "$binary" "$fixtures/$input" "$output" $switches
  if $check; then
    if ! cmp -s "$output" "$fixtures/golden/$golden"; then
      echo "differs from its golden file: $golden ($input $switches)"
      differ=$((differ + 1))
    fi
    rm -f "$output"
  else
    cp "$output" "$fixtures/golden/$golden"
    echo "made $golden"
  fi
  made=$((made + 1))
done <"$fixtures/goldens.txt"

if [[ $made -eq 0 ]]; then
  echo "no row of $fixtures/goldens.txt made: ${names[*]}" >&2
  exit 1
fi
if $check; then
  echo "$made made, $differ differ from their golden files"
  [[ $differ -eq 0 ]]
fi
