#!/usr/bin/env bash
# The benchmark: builds lyraskein (Release), writes the largest event list the
# format holds (99,999 measures) and one a tenth of its size, converts each
# several times and prints wall time against `wc -l`, peak memory against the
# input's size, and how time per megabyte scales; then the full-size song as a
# MIDI file, against its event list; then a bundled song and the hostile
# shapes of bench/make_hostile.py. Wall times follow whatever
# else the machine is doing: run it on a quiet one (CPU times are printed too).
#
#   bench/run.sh [RUNS]        RUNS: timed conversions per size, default 7
#   bench/run.sh RUNS SHAPE... only these shapes of bench/make_hostile.py
#                              (e.g. one-line), for two builds set side by side
#
# LYRASKEIN_BINARY=path skips the build and times that binary instead;
# LYRASKEIN_BENCH_BUILD sets the build folder (default build-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
only=("${@:2}")

source "$root/bench/binary.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/lyraskein-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [[ ${#only[@]} -gt 0 ]]; then
  shapes=()
  for shape in "${only[@]}"; do
    python3 "$root/bench/make_hostile.py" "$shape" "$work/$shape.txt"
    shapes+=("hostile-$shape=$work/$shape.txt")
  done
  sync
  echo "lyraskein benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs per shape"
  python3 "$root/bench/measure.py" "$binary" "$runs" --only "$work" "${shapes[@]}"
  exit
fi
python3 "$root/bench/make_event_list.py" "$work/full.txt" 99999
python3 "$root/bench/make_event_list.py" "$work/tenth.txt" 9999
python3 "$root/bench/make_event_list.py" "$work/small.txt" 1
python3 "$root/bench/make_midi.py" "$work/full.mid" 99999
shapes=("bundled-song=$root/examples/Schubert_Standchen.txt")
for shape in beat99 last-measure signatures joined long-line one-line; do
  python3 "$root/bench/make_hostile.py" "$shape" "$work/$shape.txt"
  shapes+=("hostile-$shape=$work/$shape.txt")
done

# The inputs just written are still going to the disk: that writing would
# compete with the runs' own (each run flushes its script before the rename).
sync
echo "lyraskein benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $runs runs per size"
python3 "$root/bench/measure.py" "$binary" "$runs" "$work/full.txt" "$work/tenth.txt" \
  "$work/small.txt" "$work" "$work/full.mid" "${shapes[@]}"
