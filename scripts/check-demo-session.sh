#!/usr/bin/env bash
# Checks what a calibration session (scripts/demo.sh, scripts/demo.cmd) left:
#   check-demo-session.sh FOLDER LOG
# the measurement files, the report with its eight heatmaps, the figures
# printed, a calibrated wall that passes and the kept backup.
set -euo pipefail
folder=${1:?usage: check-demo-session.sh FOLDER LOG}
log=${2:?usage: check-demo-session.sh FOLDER LOG}
for file in before.csv after.csv report/latest/report.html report/latest/modules.csv report/latest/luminance-before.png \
            report/latest/luminance-after.png report/latest/duv-before.png report/latest/duv-after.png; do
  [ -s "$folder/$file" ] || { echo "the calibration session left no $file"; exit 1; }
done
[ "$(grep -c 'data:image/png;base64,' "$folder/report/latest/report.html")" -eq 8 ] ||
  { echo "the report does not hold its eight heatmaps"; exit 1; }
grep -q 'luminance (max - min) / mean' "$log" || { echo "the session printed no figures"; exit 1; }
grep -q 'after: luminance pass, colour pass' "$log" ||
  { echo "the calibrated wall does not pass:"; cat "$log"; exit 1; }
ls "$folder/"before-calibration-*.txt >/dev/null || { echo "no backup was kept"; exit 1; }
