#!/usr/bin/env bash
# The NuGet packages as hosts get them: packed once with the natives of every
# runtime (bindings/pack.sh, which also holds each version to one content),
# their files and metadata, and consumer projects restored from a local feed
# on a clean NuGet cache each: .NET Framework 4.8 with PackageReference
# (AnyCPU, AnyCPU with Prefer32Bit, x86, x64), with packages.config, and
# current .NET. The right natives must land beside each host, the bridge
# library only with the simulated wall's package; the .NET Framework hosts
# run under Mono and the current .NET host runs, over the simulated wall;
# a missing native library or entry fails the constructors on both runtimes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1

bash bindings/pack.sh >/dev/null
feed=$root/build/dotnet/packages
version=$(sed -n 's:.*<Version>\(.*\)</Version>.*:\1:p' bindings/Directory.Build.props)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$*" >&2
  exit 1
}

# --- the packages' files and metadata
expect_listing() {  # package, expected entries (without the zip's bookkeeping)
  local package=$feed/$1 actual expected
  shift
  actual=$(unzip -Z1 "$package" | grep -vE '^(_rels/|\[Content_Types\]\.xml$|package/services/)' | LC_ALL=C sort)
  expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
  [ "$actual" = "$expected" ] || fail "$(basename "$package") holds:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}
natives() {  # runtime, Windows names...: the package paths of those natives
  local runtime=$1 name
  shift
  for name in "$@"; do
    case $runtime in
      linux-x64) echo "runtimes/$runtime/native/lib$name.so" ;;
      *) echo "runtimes/$runtime/native/$name.dll" ;;
    esac
  done
}
binding_listing() {  # id, linux names, Windows names
  local id=$1 linux=$2 windows=$3
  expect_listing "$id.$version.nupkg" README.md "$id.nuspec" \
    "build/net40/$id.targets" "buildTransitive/net40/$id.targets" \
    "lib/net40/$id.dll" "lib/net40/$id.xml" "lib/net10.0/$id.dll" "lib/net10.0/$id.xml" \
    $(natives linux-x64 $linux) $(natives win-x64 $windows) $(natives win-x86 $windows)
}
binding_listing Tessmoor "TessmoorNative quillon wallplatform" "TessmoorNative Quillon wallplatform"
binding_listing Rimshade "RimshadeNative ferrox" "RimshadeNative Ferrox"
binding_listing LedWall.Calibration "CalibrationNative lumitrim wallplatform" "CalibrationNative Lumitrim wallplatform"
expect_listing "LedWall.SimulatedWall.$version.nupkg" README.md LedWall.SimulatedWall.nuspec \
  build/net40/LedWall.SimulatedWall.targets buildTransitive/net40/LedWall.SimulatedWall.targets \
  lib/net40/_._ lib/net10.0/_._ \
  $(natives linux-x64 tavlink wallcontrol wallplatform) \
  $(natives win-x64 Tavlink WallControl wallplatform) $(natives win-x86 Tavlink WallControl wallplatform)
for id in Tessmoor Rimshade LedWall.Calibration; do
  symbols=$(unzip -Z1 "$feed/$id.$version.snupkg" | grep '\.pdb$' | LC_ALL=C sort | tr '\n' ' ')
  [ "$symbols" = "lib/net10.0/$id.pdb lib/net40/$id.pdb " ] || fail "$id.$version.snupkg holds the symbols: $symbols"
  nuspec=$(unzip -p "$feed/$id.$version.nupkg" "$id.nuspec")
  for field in '<license type="expression">' '<projectUrl>' '<repository type="git" url=' '<tags>' '<releaseNotes>' '<readme>'; do
    grep -qF "$field" <<<"$nuspec" || fail "$id.nuspec lacks $field"
  done
done

# The Windows machine type in a DLL's PE header: x86 or x64.
machine() {
  local header
  header=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  case $(od -An -tx2 -j$((header + 4)) -N2 "$1" | tr -d ' ') in
    014c) echo x86 ;;
    8664) echo x64 ;;
    *) echo unknown ;;
  esac
}
mkdir -p "$work/unpacked"
for package in "$feed"/*.nupkg; do
  unzip -q -o "$package" 'runtimes/win-*' -d "$work/unpacked/$(basename "$package")"
done
for dll in "$work"/unpacked/*/runtimes/win-*/native/*.dll; do
  runtime=$(basename "$(dirname "$(dirname "$dll")")")
  [ "$(machine "$dll")" = "${runtime#win-}" ] || fail "${dll#"$work"/unpacked/}: a $(machine "$dll") DLL"
done
echo "packages $version: files, metadata, symbols and Windows machine types as expected"

# A changed content under a recorded version is refused.
sed 's/^\(Tessmoor\.[^ ]*\.nupkg\) ./\1 0/' bindings/PackedContents.txt >"$work/doctored.txt"
if bash bindings/packaging/check-contents.sh "$work/doctored.txt" "$feed/Tessmoor.$version.nupkg" 2>"$work/refusal"; then
  fail "a second content for Tessmoor $version passed the check"
fi
grep -q 'packed before with other contents' "$work/refusal" || fail "unexpected refusal: $(cat "$work/refusal")"
echo "a second content for one version: refused"

# --- consumers, each restored from the local feed on a clean cache
# The outside packages they need, fetched once into a folder that serves as
# a second local feed.
third=$work/third-party
NUGET_PACKAGES=$third dotnet restore bindings/tests/Consumers/ThirdParty/ThirdParty.csproj >/dev/null
nuget_exe=$third/nuget.commandline/6.13.1/tools/NuGet.exe

# consumer NAME: a fresh copy of the consumer sources with a NuGet.config of
# the two local feeds and a cache of its own; prints the copy's folder.
consumer() {
  local dir=$work/$1
  mkdir -p "$dir"
  cp -r bindings/tests/Consumers/. "$dir/"
  sed -i "s/@VERSION@/$version/g" "$dir/PackagesConfigHost/PackagesConfigHost.csproj" "$dir/PackagesConfigHost/packages.config"
  cat >"$dir/NuGet.config" <<CONFIG
<?xml version="1.0" encoding="utf-8"?>
<configuration>
  <packageSources>
    <clear />
    <add key="wall" value="$feed" />
    <add key="third-party" value="$third" />
  </packageSources>
</configuration>
CONFIG
  echo "$dir"
}

build() {  # log, dotnet arguments...
  local log=$1
  shift
  NUGET_PACKAGES=$(dirname "$log")/cache dotnet "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "dotnet $* failed"; }
}

bridge_natives="Tavlink.dll WallControl.dll"
bridge_so="libtavlink.so libwallcontrol.so"
binding_dlls="Quillon.dll TessmoorNative.dll wallplatform.dll Ferrox.dll RimshadeNative.dll Lumitrim.dll CalibrationNative.dll"
binding_so="libquillon.so libTessmoorNative.so libwallplatform.so libferrox.so libRimshadeNative.so liblumitrim.so libCalibrationNative.so"
managed='Tessmoor.dll|Rimshade.dll|LedWall.Calibration.dll'

# expect_natives FOLDER ARCH WITH_WALL: exactly the natives of that Windows
# platform and of linux-x64 beside the host, the bridge library only with the
# simulated wall.
expect_natives() {
  local out=$1 arch=$2 wall=$3 expected actual dll
  expected="$binding_dlls $binding_so"
  if [ "$wall" = yes ]; then expected="$expected $bridge_natives $bridge_so"; fi
  expected=$(tr ' ' '\n' <<<"$expected" | LC_ALL=C sort)
  actual=$(cd "$out" && ls -- *.so *.dll 2>/dev/null | grep -vxE "$managed" | LC_ALL=C sort)
  [ "$actual" = "$expected" ] || fail "$out holds the natives:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
  for dll in "$out"/*.dll; do
    case $(basename "$dll") in Tessmoor.dll | Rimshade.dll | LedWall.Calibration.dll) continue ;; esac
    [ "$(machine "$dll")" = "$arch" ] || fail "$dll: a $(machine "$dll") DLL in a $arch host's folder"
  done
}

# expect_run LOG PATTERN COMMAND...: runs the host, which must succeed and
# print the pattern.
expect_run() {
  local log=$1 pattern=$2
  shift 2
  "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "$* failed"; }
  grep -qE "$pattern" "$log" || { cat "$log" >&2; fail "$*: expected '$pattern'"; }
}

# A stand-in for a shim of another version: the constructor's entry is there
# but the others are not, and calling it would abort the host.
stub_shim() {  # output, entry
  printf '#include <stdlib.h>\nvoid* %s(void) { abort(); }\n' "$2" >"$work/stub.c"
  gcc -shared -fPIC -o "$1" "$work/stub.c"
}

drove='Tessmoor: open True, load True, demo mode 3 True'
calibrated='Calibration: [0-9]+ gain pages written, before pass False, after pass True'

# .NET Framework 4.8, PackageReference, each platform, with the simulated wall.
for platform in AnyCPU:false:x64 AnyCPU:true:x86 x86:false:x86 x64:false:x64; do
  IFS=: read -r target prefer arch <<<"$platform"
  dir=$(consumer "net48-$target-$prefer")
  build "$dir/build.log" build "$dir/Net48Host/Net48Host.csproj" -c Release -o "$dir/out" \
    -p:WallPackageVersion="$version" -p:WithSimulatedWall=true -p:PlatformTarget="$target" -p:Prefer32Bit="$prefer"
  expect_natives "$dir/out" "$arch" yes
  (cd "$dir/out" && expect_run "$dir/run.log" "$drove" mono Net48Host.exe drive)
  grep -qE "$calibrated" "$dir/run.log" || fail "net48 $target: $(cat "$dir/run.log")"
  echo "net48 PackageReference $target (Prefer32Bit $prefer): win-$arch natives, runs under Mono"
done

# A platform without natives fails the build, saying so.
dir=$(consumer net48-arm64)
if NUGET_PACKAGES=$dir/cache dotnet build "$dir/Net48Host/Net48Host.csproj" -c Release -o "$dir/out" \
     -p:WallPackageVersion="$version" -p:PlatformTarget=ARM64 >"$dir/build.log" 2>&1; then
  fail "an ARM64 .NET Framework host built without natives"
fi
grep -q "no native libraries for platform 'ARM64'" "$dir/build.log" || { cat "$dir/build.log" >&2; fail "ARM64: no clear message"; }
echo "net48 PackageReference ARM64: the build fails, naming the platform"

# Without the simulated wall: no bridge library lands, and both constructors
# report the missing one under Mono; with a shim that lacks entries, they
# report that, before the wall sees any traffic.
dir=$(consumer net48-hardware)
build "$dir/build.log" build "$dir/Net48Host/Net48Host.csproj" -c Release -o "$dir/out" \
  -p:WallPackageVersion="$version" -p:PlatformTarget=x64
expect_natives "$dir/out" x64 no
(cd "$dir/out" && expect_run "$dir/load.log" \
  'Tessmoor: System.DllNotFoundException' mono Net48Host.exe load)
grep -q 'Rimshade: System.DllNotFoundException' "$dir/load.log" && grep -q 'Calibration: System.DllNotFoundException' "$dir/load.log" ||
  fail "Mono, no bridge library: $(cat "$dir/load.log")"
echo "net48 without the simulated wall: no bridge library; under Mono the constructors throw DllNotFoundException"

dir=$work/net48-x64-true
cp -r "$work/net48-x64-false/out" "$dir-stub"
stub_shim "$dir-stub/libTessmoorNative.so" tessmoor_new
stub_shim "$dir-stub/libRimshadeNative.so" rimshade_new
stub_shim "$dir-stub/libCalibrationNative.so" calibration_wall_open
(cd "$dir-stub" && expect_run "$dir-stub.log" \
  'Tessmoor: System.EntryPointNotFoundException' mono Net48Host.exe load)
grep -q 'Rimshade: System.EntryPointNotFoundException' "$dir-stub.log" &&
  grep -q 'Calibration: System.EntryPointNotFoundException' "$dir-stub.log" && grep -q 'traffic: 0$' "$dir-stub.log" ||
  fail "Mono, shims without entries: $(cat "$dir-stub.log")"
echo "net48, shims lacking entries: under Mono the constructors throw EntryPointNotFoundException, no traffic"

# A vendor's bridge library beside the host stays, with the simulated wall's
# package too, and also where NuGet itself lists the package's natives (a
# runtime identifier, which the SDK infers on Windows for an executable
# without a platform).
dir=$(consumer net48-vendor)
mkdir -p "$dir/out"
echo "the vendor's bridge library" >"$dir/out/Tavlink.dll"
build "$dir/build.log" build "$dir/Net48Host/Net48Host.csproj" -c Release -o "$dir/out" \
  -p:WallPackageVersion="$version" -p:WithSimulatedWall=true -p:RuntimeIdentifier=win-x86
[ "$(cat "$dir/out/Tavlink.dll")" = "the vendor's bridge library" ] || fail "the build replaced the vendor's Tavlink.dll"
grep -q "is not the simulated wall's bridge library" "$dir/build.log" || fail "no warning about the vendor's Tavlink.dll"
echo "net48 with a vendor's Tavlink.dll beside the host: kept, with a warning"

# .NET Framework 4.8 with packages.config: NuGet's command-line client
# restores into packages/, MSBuild builds the classic project (AnyCPU with
# Prefer32Bit: the 32-bit natives).
dir=$(consumer net48-packages-config)
(cd "$dir/PackagesConfigHost" &&
  NUGET_PACKAGES=$dir/cache mono "$nuget_exe" restore packages.config -PackagesDirectory ../packages \
    -ConfigFile ../NuGet.config -NonInteractive >"$dir/restore.log" 2>&1) || { cat "$dir/restore.log" >&2; fail "nuget restore failed"; }
build "$dir/build.log" msbuild "$dir/PackagesConfigHost/PackagesConfigHost.csproj" -p:Configuration=Release
out=$dir/PackagesConfigHost/bin/Release
expect_natives "$out" x86 yes
(cd "$out" && expect_run "$dir/run.log" "$drove" mono PackagesConfigHost.exe drive)
grep -qE "$calibrated" "$dir/run.log" || fail "packages.config: $(cat "$dir/run.log")"
echo "net48 packages.config (AnyCPU, Prefer32Bit): win-x86 natives, runs under Mono"

# Current .NET: the natives from the packages' runtimes/ folders.
dir=$(consumer net10)
build "$dir/build.log" build "$dir/NetHost/NetHost.csproj" -c Release -o "$dir/out" \
  -p:WallPackageVersion="$version" -p:WithSimulatedWall=true
expect_run "$dir/run.log" "$drove" dotnet "$dir/out/NetHost.dll" drive
grep -q 'Rimshade: open True, red at 50 % = level 512' "$dir/run.log" || fail "net10: $(cat "$dir/run.log")"
grep -qE "$calibrated" "$dir/run.log" || fail "net10: $(cat "$dir/run.log")"
native=$dir/out/runtimes/linux-x64/native
stub_shim "$native/libTessmoorNative.so" tessmoor_new
stub_shim "$native/libRimshadeNative.so" rimshade_new
stub_shim "$native/libCalibrationNative.so" calibration_wall_open
expect_run "$dir/stub.log" 'Tessmoor: System.EntryPointNotFoundException' dotnet "$dir/out/NetHost.dll" load
grep -q 'Rimshade: System.EntryPointNotFoundException' "$dir/stub.log" &&
  grep -q 'Calibration: System.EntryPointNotFoundException' "$dir/stub.log" && grep -q 'traffic: 0$' "$dir/stub.log" ||
  fail ".NET, shims without entries: $(cat "$dir/stub.log")"
echo "net10: natives from the packages, runs and calibrates; shims lacking entries: the constructors throw EntryPointNotFoundException, no traffic"

dir=$(consumer net10-hardware)
build "$dir/build.log" build "$dir/NetHost/NetHost.csproj" -c Release -o "$dir/out" -p:WallPackageVersion="$version"
if find "$dir/out" -name 'Tavlink.dll' -o -name 'libtavlink.so' | grep -q .; then
  fail "net10 without the simulated wall got a bridge library"
fi
expect_run "$dir/load.log" 'Tessmoor: System.DllNotFoundException' dotnet "$dir/out/NetHost.dll" load
grep -q 'Rimshade: System.DllNotFoundException' "$dir/load.log" && grep -q 'Calibration: System.DllNotFoundException' "$dir/load.log" ||
  fail ".NET, no bridge library: $(cat "$dir/load.log")"
echo "net10 without the simulated wall: no bridge library; the constructors throw DllNotFoundException"
