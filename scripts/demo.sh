#!/usr/bin/env bash
# The main job: calibrate a simulated wall with a visible spread, in virtual
# time. Installs what is missing, builds, then in a scratch folder (default
# build/demo-session, or the folder given) makes a fresh wall, measures it,
# calibrates it, measures it again, reads the true light with an exact
# instrument and leaves the report: the before and after figures, heatmaps of
# luminance and of Δu'v', and one HTML file.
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
step "Measure" "The colorimeter reads every module's white, red, green and blue 16 times and keeps the mean: a reading's noise (0.2 % in Y, 0.0003 in x and y) falls to a quarter." \
  measure --repeat 16 --output before.csv
step "Calibrate" "Solve every module's gains from before.csv, keep the present gains as a dated backup, write the gain pages that change, read them back, measure again and report." \
  --yes calibrate --measurements before.csv --report report | tee calibration.txt
step "Measure again" "The calibrated wall as the instrument sees it, for the record (the mean of 16 readings again)." \
  measure --repeat 16 --output after.csv
# The target as the calibration stated it: "target white x X, y Y at L cd/m² ...".
read -r white luminance < <(awk '$1 == "target" && $2 == "white" { print $4 $6, $8; exit }' calibration.txt)
step "The true light" "What the wall now shows, read by an exact instrument (--noise 0, which only a simulated wall has)." \
  measure --noise 0 --output true-light.csv
step "Its figures" "The true light against the calibration's target: a dry run reports it and writes nothing." \
  calibrate --dry-run --measurements true-light.csv --white "$white" --luminance "$luminance"

backup=$(ls "$session"/before-calibration-*.txt)
printf '\nThe report: %s/report/latest/report.html (figures and heatmaps in one file);\n' "$session"
printf 'heatmaps: %s/report/latest/luminance-{before,after}.png and duv-{before,after}.png; per module: report/latest/modules.csv.\n' "$session"
printf 'Undo (from any folder): "%s" --fast --wall "%s" restore --from "%s"\n' "$wallctl" "$session/simulated-wall.txt" "$backup"
