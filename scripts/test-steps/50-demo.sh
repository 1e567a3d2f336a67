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
for file in before.csv after.csv report/report.html report/modules.csv report/luminance-before.png \
            report/luminance-after.png report/duv-before.png report/duv-after.png; do
  [ -s "$work/demo/$file" ] || { echo "the calibration session left no $file"; exit 1; }
done
[ "$(grep -c 'data:image/png;base64,' "$work/demo/report/report.html")" -eq 4 ] ||
  { echo "the report does not hold its four heatmaps"; exit 1; }
grep -q 'luminance (max - min) / mean' "$work/demo.sh.log" || { echo "the session printed no figures"; exit 1; }
grep -q 'after: luminance pass, colour pass' "$work/demo.sh.log" ||
  { echo "the calibrated wall does not pass:"; cat "$work/demo.sh.log"; exit 1; }
ls "$work/demo/FlashDataFiles/"before-calibration-*.txt >/dev/null || { echo "no backup was kept"; exit 1; }

run tour.sh "$work/tour"
for picture in wall.png gamma.png gamma.svg; do
  [ -s "$work/tour/$picture" ] || { echo "the tour left no $picture"; exit 1; }
done
echo "demo session: calibrated, report written; tour: done, pictures written"
