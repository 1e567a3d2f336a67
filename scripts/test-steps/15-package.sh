#!/usr/bin/env bash
# Installs the dev build into a scratch prefix and builds a host against the
# exported CMake package, then runs it over the installed simulated wall.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$root/build/dev" --prefix "$scratch/prefix" >/dev/null
cmake -S "$root/tests/package" -B "$scratch/build" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
"$scratch/build/package_host"
