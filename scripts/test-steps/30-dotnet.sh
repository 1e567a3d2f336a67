#!/usr/bin/env bash
# The managed bindings: the native libraries they load (from the dev build of
# the main step), the managed libraries, their xunit tests over the simulated
# wall and the example host. Their packages are packed and tried once every
# native build is there (45-packages.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1

if ! command -v dotnet >/dev/null; then
  echo "the .NET SDK (dotnet) is needed for the managed bindings" >&2
  exit 1
fi

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target tessmoor_native rimshade_native calibration_native tavlink wallcontrol wallctl

solution=bindings/Bindings.slnx
settings=(-c Release -p:WallNativeDir="$root/build/dev/bin")
dotnet build "$solution" "${settings[@]}"
dotnet test "$solution" "${settings[@]}" --no-build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dotnet run --project bindings/examples/DemoHost "${settings[@]}" --no-build -- "$work/demo.bin"
# The calibration host on current .NET, and as a .NET Framework 4 host under Mono.
dotnet run --project bindings/examples/CalibrationHost -f net10.0 "${settings[@]}" --no-build -- "$work/calibration"
(cd build/dotnet/bin/CalibrationHost/Release/net40 && mono CalibrationHost.exe "$work/calibration-mono")
