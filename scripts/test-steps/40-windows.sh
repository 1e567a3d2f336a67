#!/usr/bin/env bash
# The Windows deliverables: cross-built with mingw-w64, checked to need no DLL
# beyond Windows' own and each other, the native suite run under Wine, real
# waits through the Windows clock measured, and the managed libraries' NuGet
# packages given the Windows DLLs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
jobs=$(nproc)
bin=build/windows/bin
objdump=x86_64-w64-mingw32-objdump

# Constructs that MSVC does not take, in the code built for Windows (the
# mingw build alone would accept them). Visibility attributes in the
# non-Windows branch of the export macros are fine.
lint=$(grep -rnE '__attribute__|__builtin_|__typeof__|\btypeof\(|#include <(unistd|dirent|pthread|sys/[a-z]+)\.h>' \
         transport lumitrim quillon sim platform ferrox bindings tools calibration \
         --include='*.h' --include='*.cpp' 2>/dev/null \
       | grep -v '^platform/posix/' | grep -v '__attribute__((visibility("default")))' || true)
if [ -n "$lint" ]; then
  echo "GCC- or POSIX-only code outside platform/posix:" >&2
  echo "$lint" >&2
  exit 1
fi

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# DLLs that every Windows has; the GCC runtime must not be among the imports.
system_dlls='^(kernel32|msvcrt|user32|gdi32|winmm|comdlg32|advapi32|shell32|ole32|oleaut32|ws2_32|api-ms-win-.*)\.dll$'

imports() {  # DLL names a program imports, one a line
  "$objdump" -p "$1" | awk '/DLL Name:/ { print $3 }'
}

imported_names() {  # function names a program imports from one DLL
  "$objdump" -p "$1" | awk -v dll="$2" '
    /DLL Name:/ { inside = ($3 == dll); next }
    inside && /^[ \t]*$/ { inside = 0 }
    inside && $1 ~ /^[0-9a-f]+$/ && NF == 3 { print $3 }'
}

status=0
for program in "$bin"/*.dll "$bin"/*.exe; do
  for dll in $(imports "$program"); do
    lower=$(echo "$dll" | tr '[:upper:]' '[:lower:]')
    if [[ ! "$lower" =~ $system_dlls ]] && [ ! -e "$bin/$dll" ]; then
      echo "$(basename "$program") needs $dll, which is neither Windows' nor ours" >&2
      status=1
    fi
  done
done

bridge='CloseDevices EnumerateSMSCUSB2IIC GetFPGA GetFPGAW SetFPGA SetFPGAW'
for library in Lumitrim.dll Quillon.dll; do
  own=$(imports "$bin/$library" | grep -viE "$system_dlls" | sort | tr '\n' ' ')
  echo "$library imports from: $own+ Windows' own DLLs"
  for dll in $own; do
    case "$dll" in
      Tavlink.dll | wallplatform.dll) ;;
      *) echo "$library: imports $dll; only Tavlink.dll, wallplatform.dll and Windows' own DLLs may be" >&2
         status=1 ;;
    esac
  done
  names=$(imported_names "$bin/$library" Tavlink.dll | sort | tr '\n' ' ')
  if [ "$names" != "$bridge " ]; then
    echo "$library imports from Tavlink.dll by name: '$names', expected '$bridge '" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

ctest --preset windows -j "$jobs"

echo "-- real waits under Wine:"
"$bin/wine-run" "$bin/wait_accuracy.exe"

# The managed libraries' NuGet packages, packed again with the Windows DLLs
# under runtimes/win-x64/native/ beside the Linux libraries.
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs" --target tessmoor_native rimshade_native
packages=build/dotnet/packages
rm -f "$packages"/*.nupkg
for project in bindings/tessmoor/Tessmoor.csproj bindings/rimshade/Rimshade.csproj; do
  dotnet pack "$project" -c Release -p:WallNativeDir="$root/build/dev/bin" \
    -p:WallWindowsNativeDir="$root/$bin" >/dev/null
done
check_natives() {
  local package=$1 runtime=$2
  shift 2
  local listing
  listing=$(unzip -Z1 "$package")
  for library in "$@"; do
    if ! grep -qx "runtimes/$runtime/native/$library" <<<"$listing"; then
      echo "$package lacks runtimes/$runtime/native/$library" >&2
      exit 1
    fi
  done
  echo "$(basename "$package"): $runtime: $*"
}
check_natives "$packages"/Tessmoor.[0-9]*.nupkg win-x64 TessmoorNative.dll Quillon.dll Tavlink.dll wallplatform.dll
check_natives "$packages"/Tessmoor.[0-9]*.nupkg linux-x64 libTessmoorNative.so libquillon.so libtavlink.so libwallplatform.so
check_natives "$packages"/Rimshade.[0-9]*.nupkg win-x64 RimshadeNative.dll Ferrox.dll Tavlink.dll wallplatform.dll
check_natives "$packages"/Rimshade.[0-9]*.nupkg linux-x64 libRimshadeNative.so libferrox.so libtavlink.so libwallplatform.so
