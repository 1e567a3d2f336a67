#!/usr/bin/env bash
# Runs every test from a fresh clone: installs what is missing, builds and
# runs the suite, then again under AddressSanitizer+UndefinedBehaviorSanitizer,
# then the further steps in scripts/test-steps/ (in name order).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# WALL_JOBS caps the parallel build and test jobs on a shared machine.
jobs=${WALL_JOBS:-$(nproc)}

bash scripts/install-deps.sh
# The .NET SDK comes with the machine, not from Debian's packages.
if ! command -v dotnet >/dev/null 2>&1; then
  echo "test.sh: the .NET SDK (dotnet) is needed for the managed bindings' tests; install it first" >&2
  exit 1
fi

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
