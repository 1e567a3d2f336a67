#!/usr/bin/env bash
# The tour of every operation: a guided session with wallctl on the simulated
# wall, in virtual time. Installs what is missing, builds, then runs the
# session in a scratch folder (default build/tour-session, or the folder
# given), where it leaves a picture of the wall and the gamma plot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
default_session=tour-session
source "$root/scripts/session.sh"

echo "A tour of every operation on a simulated wall of 96 cabinets, in $session."
echo "Every wait runs on virtual time; each step says how long its waits take on hardware."

step "A new wall" "A fresh simulated wall: 96 cabinets, flash and EEPROM erased, kept in simulated-wall.txt." \
  sim reset --cabinets 96
step "Connect" "Open the USB-to-I2C bridge and check that the screen answers." \
  connect
step "Status" "Which cabinets answer at their own address, and whether the EEPROM holds a version record." \
  status
step "Correct a cabinet" "Cabinet 13 shows too much red: store new gains for all its 24 modules and apply them." \
  cabinet set 13 100 112 110
step "Correct a module" "Module 6 of cabinet 13 is still dim in blue: raise its blue gain, keep its neighbour." \
  module set 13 6 100 112 124 --apply
step "Check the module" "Read the module's stored gains back." \
  module get 13 6
step "Back up" "Save the module gains of all 96 cabinets to FlashDataFiles/FlashDataFiles.txt." \
  backup
step "A mistake" "A correction meant for one cabinet goes to all of them." \
  --yes cabinet set all 60 60 60
step "Restore" "Make every cabinet match the backup: the gain pages that differ (here all 12 of each) are written, applied and read back." \
  --yes restore
step "Check the module again" "The restore brought module 6 of cabinet 13 back." \
  module get 13 6
step "Serial number" "Store cabinet 13's serial number in its record page." \
  serial write 13 LW24-0013
step "Read it back" "The serial number as the cabinet holds it." \
  serial read 13
step "PC record" "Store the PC record: year 24, March, number 13." \
  pc write 13 24MAR-S013
step "Read it back" "The PC record as the cabinet holds it." \
  pc read 13
step "Build an image" "Author an EEPROM image from tools/wallctl/examples/demo-image.json." \
  image build "$root/tools/wallctl/examples/demo-image.json" demo.bin
step "Inspect it" "Version text, gamma sets and the demo modes with their register writes." \
  image inspect demo.bin
step "Write the EEPROM" "Write the image into the controller's EEPROM, verifying every 256-byte block." \
  --yes eeprom write demo.bin
step "Dump it" "Read the EEPROM back and keep it as EEPROM/V1.0.bin, named in EEPROM.ini." \
  eeprom dump
step "Demo mode" "Switch the wall to mode 1 of the dump: its register writes, target and device gamma, then settle." \
  demo 1
step "Picture of the wall" "Every module in the colour of its gains; cabinet 13 and its module 6 stand out." \
  picture wall --width 12 --output wall.png
step "Gamma plot" "The gamma curves of the image." \
  image plot demo.bin --png gamma.png --svg gamma.svg

printf '\nThe pictures: %s/wall.png and %s/gamma.png (and gamma.svg).\n' "$session" "$session"
