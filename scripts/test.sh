#!/usr/bin/env bash
# Runs every test from a fresh clone: installs what is missing, builds and
# runs the suite, then again under AddressSanitizer+UndefinedBehaviorSanitizer,
# then the further steps in scripts/test-steps/ (in name order).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash scripts/install-deps.sh

echo "== build and test (dev)"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

echo "== build and test (asan)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"

for step in scripts/test-steps/*.sh; do
  [ -e "$step" ] || continue
  echo "== $(basename "$step" .sh)"
  bash "$step"
done
echo "== all tests passed"
