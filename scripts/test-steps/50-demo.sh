#!/usr/bin/env bash
# The README's main job from this checkout: the guided session must run to
# its end and leave the wall picture and the gamma plot.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
session=$(mktemp -d)
trap 'rm -rf "$session"' EXIT
bash "$root/scripts/demo.sh" "$session" >"$session.log" 2>&1 || { cat "$session.log"; rm -f "$session.log"; exit 1; }
rm -f "$session.log"
for picture in wall.png gamma.png gamma.svg; do
  [ -s "$session/$picture" ] || { echo "the session left no $picture"; exit 1; }
done
echo "demo session: done, pictures written"
