#!/usr/bin/env bash
# Builds the conversion fuzzer with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, replays every input that once broke the program,
# then fuzzes for a bounded time (FUZZ_SECONDS, 90 by default) from the
# songs' event lists. Fails on any crash, hang, leak or sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-90}

# The compiler that matches the sanitizer runtime CI installs (libclang-rt-14-dev).
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++-14}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target fuzz_conversion
fuzzer="$build/fuzz_conversion"
flags=(-timeout=10 -rss_limit_mb=2048 -max_len=65536 -dict=fuzz/conversion.dict)

echo "== fuzz: replaying fuzz/regressions"
"$fuzzer" "${flags[@]}" fuzz/regressions/*

# The corpus grows in the build folder from run to run; the songs seed it,
# event lists as they are (their first byte picks no switch) and MIDI files
# behind a byte that picks none.
corpus="$build/corpus"
mkdir -p "$corpus" "$build/findings"
cp tests/fixtures/songs/*.txt fuzz/regressions/* "$corpus/"
for song in tests/fixtures/songs/*.mid tests/fixtures/songs/*.kar; do
  { printf '\0'; cat "$song"; } > "$corpus/$(basename "$song")"
done
# The same songs once more as karaoke displays (a first byte of 0x14), and
# the MIDI files as LRC (0x50), ASS (0xA0) and UltraStar (0xF0).
for song in tests/fixtures/songs/*.txt tests/fixtures/songs/*.mid tests/fixtures/songs/*.kar; do
  { printf '\024'; cat "$song"; } > "$corpus/karaoke-$(basename "$song")"
done
# The VOCALOID and UTAU sequences as scripts, LRC and ASS.
for song in tests/fixtures/vocal/*.vsq tests/fixtures/vocal/*.ust; do
  { printf '\0'; cat "$song"; } > "$corpus/$(basename "$song")"
done
for song in tests/fixtures/songs/*.mid tests/fixtures/songs/*.kar tests/fixtures/xf/*.mid \
    tests/fixtures/vocal/*.vsq tests/fixtures/vocal/*.ust; do
  { printf '\120'; cat "$song"; } > "$corpus/lrc-$(basename "$song")"
  { printf '\240'; cat "$song"; } > "$corpus/ass-$(basename "$song")"
  { printf '\360'; cat "$song"; } > "$corpus/ultrastar-$(basename "$song")"
done

echo "== fuzz: ${seconds} s from $(ls "$corpus" | wc -l) inputs"
"$fuzzer" "${flags[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/findings/" "$corpus"
