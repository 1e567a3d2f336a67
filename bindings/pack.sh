#!/usr/bin/env bash
# Packs Tessmoor, Rimshade, LedWall.Calibration and LedWall.SimulatedWall into
# build/dotnet/packages,
# once, with the natives of every runtime: linux-x64 from the release preset,
# win-x64 and win-x86 from the windows and windows-x86 presets (the native
# targets are built first). The packages must match what
# bindings/PackedContents.txt records for their version, otherwise they are
# removed again: a version names one content for good. --record adds the
# lines of a new version.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
record=()
if [ "${1:-}" = --record ]; then
  record=(--record)
fi
jobs=${WALL_JOBS:-$(nproc)}
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1

for preset in release windows windows-x86; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target tessmoor_native rimshade_native calibration_native wallcontrol >/dev/null
done

packages=build/dotnet/packages
rm -rf "$packages"
for project in tessmoor/Tessmoor.csproj rimshade/Rimshade.csproj calibration/LedWall.Calibration.csproj \
  simulatedwall/LedWall.SimulatedWall.csproj; do
  dotnet pack "bindings/$project" -c Release --nologo -v quiet \
    -p:WallNativeDir="$root/build/release/bin" \
    -p:WallWindowsX64NativeDir="$root/build/windows/bin" \
    -p:WallWindowsX86NativeDir="$root/build/windows-x86/bin" >/dev/null
done

if ! bash bindings/packaging/check-contents.sh "${record[@]}" bindings/PackedContents.txt "$packages"/*.nupkg "$packages"/*.snupkg; then
  rm -rf "$packages"
  exit 1
fi
ls "$packages"
