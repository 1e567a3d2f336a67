#!/usr/bin/env bash
# The managed bindings: the native libraries they load (from the dev build of
# the main step), the managed libraries, their xunit tests over the simulated
# wall, the example host, and one NuGet package per managed library.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1

if ! command -v dotnet >/dev/null; then
  echo "the .NET SDK (dotnet) is needed for the managed bindings" >&2
  exit 1
fi

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target tessmoor_native rimshade_native wallcontrol

solution=bindings/Bindings.slnx
settings=(-c Release -p:WallNativeDir="$root/build/dev/bin")
dotnet build "$solution" "${settings[@]}"
dotnet test "$solution" "${settings[@]}" --no-build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dotnet run --project bindings/examples/DemoHost "${settings[@]}" --no-build -- "$work/demo.bin"

packages=build/dotnet/packages
rm -f "$packages"/*.nupkg
dotnet pack bindings/tessmoor/Tessmoor.csproj "${settings[@]}" --no-build
dotnet pack bindings/rimshade/Rimshade.csproj "${settings[@]}" --no-build

# Each package holds both assemblies and the native libraries it loads.
check_package() {
  local package=$1 assembly=$2
  shift 2
  local listing
  listing=$(unzip -Z1 "$package")
  for entry in "lib/net40/$assembly" "lib/net10.0/$assembly" "${@/#/runtimes/linux-x64/native/}"; do
    if ! grep -qx "$entry" <<<"$listing"; then
      echo "$package lacks $entry" >&2
      exit 1
    fi
  done
  echo "$package: $assembly for net40 and net10.0, native: $*"
}
check_package "$packages"/Tessmoor.[0-9]*.nupkg Tessmoor.dll \
  libTessmoorNative.so libquillon.so libtavlink.so libwallplatform.so
check_package "$packages"/Rimshade.[0-9]*.nupkg Rimshade.dll \
  libRimshadeNative.so libferrox.so libtavlink.so libwallplatform.so
