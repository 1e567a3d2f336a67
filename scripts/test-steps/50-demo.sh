#!/usr/bin/env bash
# The README's main job from this checkout: the calibration session must run
# to its end and leave its report; the tour of every operation must run to
# its end and leave the wall picture and the gamma plot.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run SCRIPT FOLDER: the session, its log shown only when it fails.
run() {
  bash "$root/scripts/$1" "$2" >"$work/$1.log" 2>&1 || { cat "$work/$1.log"; exit 1; }
}

run demo.sh "$work/demo"
bash "$root/scripts/check-demo-session.sh" "$work/demo" "$work/demo.sh.log"

run tour.sh "$work/tour"
for picture in wall.png gamma.png gamma.svg; do
  [ -s "$work/tour/$picture" ] || { echo "the tour left no $picture"; exit 1; }
done
echo "demo session: calibrated, report written; tour: done, pictures written"
