#!/usr/bin/env bash
# Fuzzes the EEPROM image parser, the simulated wall's state file reader, the
# measurement file readers and the gain solver, each for a bounded time under
# AddressSanitizer and UndefinedBehaviorSanitizer, starting from valid images
# of the image writer, valid state files, measurement files and walls. A
# finding fails the step; libFuzzer leaves the input as crash-* in the build
# folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=build/fuzz
seconds=${WALL_FUZZ_SECONDS:-60}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWALL_BUILD_FUZZERS=ON -DWALL_BUILD_TESTS=OFF -DWALL_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" >/dev/null
cmake --build "$build" --target quillon_parser_fuzzer quillon_fuzz_seeds sim_state_fuzzer sim_state_fuzz_seeds \
  measurement_file_fuzzer measurement_file_fuzz_seeds solver_fuzzer solver_fuzz_seeds

# fuzz <fuzzer> <seed writer> <max input length> [seconds]
fuzz() {
  local seeds=$build/$1-seeds corpus=$build/$1-corpus
  rm -rf "$seeds" "$corpus"
  mkdir -p "$seeds" "$corpus"
  "$build/bin/$2" "$seeds"
  (cd "$build" &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "bin/$1" -max_total_time="${4:-$seconds}" -max_len="$3" -print_final_stats=1 \
      "$1-corpus" "$1-seeds")
}

fuzz quillon_parser_fuzzer quillon_fuzz_seeds 131072
fuzz sim_state_fuzzer sim_state_fuzz_seeds 65536
# Small inputs, quick to cover: half the time each.
fuzz measurement_file_fuzzer measurement_file_fuzz_seeds 16384 $((seconds / 2))
fuzz solver_fuzzer solver_fuzz_seeds $((1 + 4 * 8 + 72 * (12 * 8 + 3))) $((seconds / 2))
