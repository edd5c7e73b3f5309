# Sourced by the benchmarks: sets `binary` to the program they time.
# LYRASKEIN_BINARY=path names one; otherwise one is built (Release) in
# LYRASKEIN_BENCH_BUILD (default build-bench). Needs `root`, the project.
binary=${LYRASKEIN_BINARY:-}
if [[ -z $binary ]]; then
  build=${LYRASKEIN_BENCH_BUILD:-$root/build-bench}
  configure=(-DCMAKE_BUILD_TYPE=Release)
  # A folder of its own needs no test framework; one already set up keeps its tests.
  [[ -f $build/CMakeCache.txt ]] || configure+=(-DLYRASKEIN_TESTS=OFF)
  cmake -S "$root" -B "$build" "${configure[@]}" >/dev/null
  cmake --build "$build" --target lyraskein -j2 >/dev/null
  binary=$build/lyraskein
fi
