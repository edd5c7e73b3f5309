#!/usr/bin/env bash
# The collection benchmark: a collection of SONGS copies of the bundled MIDI
# and karaoke songs (default 2,000) in nested folders, names with blanks and
# in Japanese, converted by a shell loop calling the one-file form once per
# song, then by `lyraskein --all` with one job and with two. Prints the
# median wall time of RUNS runs of each (default 3), the ratios, and the
# peak memory of --all on the whole collection and on a tenth of it; checks
# that every way writes the same scripts. Every run starts with no script
# and a disk that has caught up (sync). Wall times follow whatever else the
# machine is doing: run it on a quiet one.
#
#   bench/collection.sh [SONGS] [RUNS]
#
# LYRASKEIN_BINARY=path times that binary; otherwise one is built (Release)
# in LYRASKEIN_BENCH_BUILD (default build-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
songs=${1:-2000}
runs=${2:-3}

source "$root/bench/binary.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/lyraskein-collection.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_collection.py" "$work/songs" "$songs"
python3 "$root/bench/make_collection.py" "$work/tenth" "$((songs / 10))"

clear_scripts() { find "$work/songs" "$work/tenth" -name '*.wrd' -delete; sync; }
now() { date +%s.%N; }

# The seconds one way took, the scripts it wrote kept in $work/$2.
time_once() {  # time_once NAME KEEP COMMAND...
  local name=$1 keep=$2
  shift 2
  clear_scripts
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1 || true
  end=$(now)
  rm -rf "${work:?}/$keep"
  mkdir -p "$work/$keep"
  (cd "$work/songs" && find . -name '*.wrd' -print0 | tar --null -T - -cf -) | tar -C "$work/$keep" -xf -
  echo "$end - $start" | bc
}

shell_loop() {
  find "$work/songs" -type f \( -iname '*.mid' -o -iname '*.kar' -o -iname '*.rmi' \) -print0 |
    while IFS= read -r -d '' song; do "$binary" "$song"; done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A seconds
for way in loop jobs1 jobs2; do
  for ((run = 0; run < runs; run++)); do
    case $way in
      loop) time_once loop scripts-loop shell_loop ;;
      jobs1) time_once jobs1 scripts-jobs1 "$binary" --all "$work/songs" --jobs 1 ;;
      jobs2) time_once jobs2 scripts-jobs2 "$binary" --all "$work/songs" --jobs 2 ;;
    esac
  done >"$work/$way.times"
  seconds[$way]=$(median <"$work/$way.times")
done

same=yes
for way in jobs1 jobs2; do
  diff -r -q "$work/scripts-loop" "$work/scripts-$way" >/dev/null || same=NO
done
count=$(find "$work/scripts-loop" -name '*.wrd' | wc -l)

peak() {  # peak FOLDER: the run's peak resident memory in KB
  clear_scripts
  /usr/bin/time -o "$work/peak" -f '%M' "$binary" --all "$1" --jobs 2 >/dev/null 2>&1 || true
  cat "$work/peak"
}
peak_all=$(peak "$work/songs")
peak_tenth=$(peak "$work/tenth")

echo "lyraskein collection benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, median of $runs runs"
echo "$songs songs ($(du -sh --apparent-size "$work/songs" | cut -f1)), $count scripts, the same bytes every way: $same"
printf '  shell loop, one process a song  %8.2f s  %6.2f ms a song\n' "${seconds[loop]}" "$(echo "${seconds[loop]} * 1000 / $songs" | bc -l)"
printf '  --all --jobs 1                  %8.2f s  %6.2f ms a song\n' "${seconds[jobs1]}" "$(echo "${seconds[jobs1]} * 1000 / $songs" | bc -l)"
printf '  --all --jobs 2                  %8.2f s  %6.2f ms a song\n' "${seconds[jobs2]}" "$(echo "${seconds[jobs2]} * 1000 / $songs" | bc -l)"
printf '  --all --jobs 2 against the loop  %6.1fx (target 10x)\n' "$(echo "${seconds[loop]} / ${seconds[jobs2]}" | bc -l)"
printf '  --jobs 2 against --jobs 1        %6.2fx (target 1.6x)\n' "$(echo "${seconds[jobs1]} / ${seconds[jobs2]}" | bc -l)"
echo "  peak memory of --all --jobs 2: $peak_all KB for $songs songs, $peak_tenth KB for $((songs / 10))"
