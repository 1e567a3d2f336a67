#!/usr/bin/env bash
# The Windows deliverables, 64-bit and 32-bit: cross-built with mingw-w64,
# checked to need no DLL beyond Windows' own and each other, the native suite
# run under Wine (the 32-bit one under 32-bit Wine), the README's main job run
# as scripts/demo.cmd, and real waits through the Windows clock measured.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
jobs=${WALL_JOBS:-$(nproc)}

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

# DLLs that every Windows has; the GCC runtime must not be among the imports.
system_dlls='^(kernel32|msvcrt|user32|gdi32|winmm|comdlg32|advapi32|shell32|ole32|oleaut32|ws2_32|api-ms-win-.*)\.dll$'
bridge='CloseDevices EnumerateSMSCUSB2IIC GetFPGA GetFPGAW SetFPGA SetFPGAW'

# The objdump of the build being checked (check_build sets it).
imports() {  # DLL names a program imports, one a line
  "$objdump" -p "$1" | awk '/DLL Name:/ { print $3 }'
}

imported_names() {  # function names a program imports from one DLL
  "$objdump" -p "$1" | awk -v dll="$2" '
    /DLL Name:/ { inside = ($3 == dll); next }
    inside && /^[ \t]*$/ { inside = 0 }
    inside && $1 ~ /^[0-9a-f]+$/ && NF == 3 { print $3 }'
}

# check_build PRESET TRIPLE: builds the preset, checks every DLL's imports and
# runs the native suite under Wine.
check_build() {
  local preset=$1 bin=build/$1/bin objdump=$2-objdump
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"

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
  ctest --preset "$preset" -j "$jobs" --output-on-failure
}

check_build windows x86_64-w64-mingw32
check_build windows-x86 i686-w64-mingw32

bin=build/windows/bin
echo "-- the calibration session on Windows: scripts/demo.cmd under Wine"
session=$(mktemp -d)
trap 'rm -rf "$session"' EXIT
windows_path() { printf 'Z:%s' "${1//\//\\}"; }  # Wine's drive Z: is the root
"$bin/wine-run" cmd /c "$(windows_path "$root/scripts/demo.cmd")" "$(windows_path "$session/demo")" \
  >"$session/demo.log" 2>&1 || { cat "$session/demo.log"; exit 1; }
bash scripts/check-demo-session.sh "$session/demo" "$session/demo.log"
echo "demo.cmd: calibrated, report written"

echo "-- real waits under Wine (elapsed over asked: target at most 1.005; none short):"
"$bin/wine-run" "$bin/wait_accuracy.exe"
