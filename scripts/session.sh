# What the guided sessions share, sourced by demo.sh and tour.sh with $root
# (the checkout) and $default_session (the folder below build/ used when none
# is given) set: installs what is missing, builds wallctl, enters an empty
# session folder and defines `step`.
cd "$root"
bash scripts/install-deps.sh
echo "building wallctl (release build in build/release) ..."
cmake --preset release >/dev/null
build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
cmake --build --preset release --target wallctl >"$build_log" 2>&1 || { cat "$build_log"; exit 1; }
wallctl="$root/build/release/bin/wallctl"

# The default folder starts afresh each time; a folder given must be empty.
if [ $# -gt 0 ]; then
  session=$1
  if [ -d "$session" ] && [ -n "$(ls -A "$session")" ]; then
    echo "$(basename "$0"): $session is not empty; give a new or empty folder" >&2
    exit 2
  fi
else
  session="$root/build/$default_session"
  rm -rf "$session"
fi
mkdir -p "$session"
session=$(cd "$session" && pwd)
cd "$session"

# step TITLE WHAT WALLCTL-ARGUMENTS...: says what the step does, shows the
# command, runs it on virtual time and indents its report.
step() {
  local title=$1 what=$2
  shift 2
  printf '\n== %s\n   %s\n   $ wallctl %s\n' "$title" "$what" "$*"
  "$wallctl" --fast "$@" | sed 's/^/   /'
}

