#!/usr/bin/env bash
# wallctl built without cairo and without the simulated wall, as a site
# without those libraries builds it: it configures, builds and runs, the
# picture jobs say that they are not built in and the sim jobs are gone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --preset wallctl-minimal >/dev/null
cmake --build --preset wallctl-minimal -j "${WALL_JOBS:-6}" >/dev/null
wallctl=$root/build/wallctl-minimal/bin/wallctl
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

fail() { echo "12-wallctl-minimal: $*" >&2; exit 1; }
# Runs wallctl, expects its exit code and a text in what it prints.
expect() {
  local code=$1 text=$2
  shift 2
  local out status=0
  out=$("$wallctl" "$@" 2>&1) || status=$?
  [ "$status" -eq "$code" ] || fail "'wallctl $*' exited $status, not $code: $out"
  [[ $out == *"$text"* ]] || fail "'wallctl $*' did not say '$text': $out"
}

expect 0 "wallctl " --version
expect 2 "'sim' is not a job" sim reset
expect 1 "built without pictures (cairo); no picture was written" picture wall --output wall.png
expect 0 "" image build "$root/tools/wallctl/examples/demo-image.json" demo.bin
expect 1 "built without pictures (cairo)" image plot demo.bin --png gamma.png
expect 1 "built without the picture libraries" extract pictures -o measurements.csv
expect 1 "built without the picture libraries" picture registration pictures
[ ! -e wall.png ] && [ ! -e gamma.png ] && [ ! -e measurements.csv ] && [ ! -e registration.png ] || fail "a picture was written"
echo "wallctl without pictures and simulated wall: built, runs, says what it lacks"
