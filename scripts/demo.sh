#!/usr/bin/env bash
# The main job: calibrate a simulated wall with a visible spread, in virtual
# time. Installs what is missing, builds, then in a scratch folder (default
# build/demo-session, or the folder given) makes a fresh wall, measures it,
# calibrates it, measures it again and leaves the report: the before and
# after figures, heatmaps of luminance and of Δu'v', and one HTML file.
# The tour of every other operation is scripts/tour.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
default_session=demo-session
source "$root/scripts/session.sh"

echo "Calibrating a simulated wall of 96 cabinets (2,304 modules) in $session."
echo "Every wait runs on virtual time; each step says how long it takes on hardware, its bus time beside its waits."

step "A new wall" "96 cabinets whose modules differ as LEDs from the factory do: luminance, batch and colour spread (seed 1)." \
  sim reset --cabinets 96 --seed 1
step "Connect" "Open the USB-to-I2C bridge and check that the screen answers." \
  connect
step "Measure" "The colorimeter reads every module's white, red, green and blue (0.2 % noise in Y, 0.0003 in x and y)." \
  measure --output before.csv
step "Calibrate" "Solve every module's gains from before.csv, keep the present gains as a dated backup, write the gain pages that change, read them back, measure again and report." \
  --yes calibrate --measurements before.csv --report report
step "Measure again" "The calibrated wall, for the record." \
  measure --seed 2 --output after.csv

printf '\nThe report: %s/report/latest/report.html (figures and heatmaps in one file);\n' "$session"
printf 'heatmaps: %s/report/latest/luminance-{before,after}.png and duv-{before,after}.png; per module: report/latest/modules.csv.\n' "$session"
printf 'Undo: wallctl restore --from FlashDataFiles/before-calibration-*.txt\n'
