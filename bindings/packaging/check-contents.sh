#!/usr/bin/env bash
# check-contents.sh LEDGER PACKAGE...: every package version is packed with
# one content only. LEDGER holds one line per package file ever packed,
# "<file name> <fingerprint>"; a package whose line is missing or differs
# fails (nothing is recorded unless --record comes first, and a recorded
# line is never changed).
#
# The fingerprint covers every file in the package and its bytes, but not
# the zip container's own bookkeeping (_rels, [Content_Types].xml, the
# core-properties part), which says nothing about the contents.
set -euo pipefail
record=false
if [ "${1:-}" = --record ]; then
  record=true
  shift
fi
ledger=$1
shift
touch "$ledger"

fingerprint() {
  local package=$1 entry
  unzip -Z1 "$package" | LC_ALL=C sort |
    grep -vE '^(_rels/|\[Content_Types\]\.xml$|package/services/metadata/core-properties/)' |
    while IFS= read -r entry; do
      printf '%s %s\n' "$entry" "$(unzip -p "$package" "$entry" | sha256sum | cut -c1-64)"
    done | sha256sum | cut -c1-64
}

status=0
for package in "$@"; do
  name=$(basename "$package")
  actual=$(fingerprint "$package")
  recorded=$(awk -v name="$name" '$1 == name { print $2 }' "$ledger")
  if [ -z "$recorded" ] && $record; then
    echo "$name $actual" >>"$ledger"
    echo "$name: recorded in $ledger"
  elif [ -z "$recorded" ]; then
    echo "$name: not in $ledger; if this version is new, record it: bindings/pack.sh --record" >&2
    status=1
  elif [ "$recorded" != "$actual" ]; then
    echo "$name: packed before with other contents; raise <Version> in bindings/Directory.Build.props (and record it: bindings/pack.sh --record)" >&2
    status=1
  fi
done
exit $status
