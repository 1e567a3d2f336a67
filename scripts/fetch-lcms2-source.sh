#!/usr/bin/env bash
# Fetches Debian's LittleCMS source into CACHE/lcms2-VERSION for the cross
# build (Debian ships no LittleCMS for mingw-w64). apt-get works from a source
# list of its own, made from the machine's Debian sources with deb-src, and
# keeps its lists and caches in a temporary folder, so the machine's apt set-up
# is left as it is. apt checks the files against Debian's signed indexes, and
# dpkg-source applies Debian's patches.
set -euo pipefail
cache=${1:?usage: fetch-lcms2-source.sh CACHE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources.d" "$work/lists/partial" "$work/cache/archives/partial" "$work/source" "$cache"

: >"$work/sources.list"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$work/sources.list"
fi
for list in /etc/apt/sources.list.d/*.sources; do
  [ -e "$list" ] || continue
  sed 's/^Types:.*$/Types: deb-src/' "$list" >"$work/sources.d/$(basename "$list")"
done

apt=(apt-get -qq
     -o "Dir::Etc::SourceList=$work/sources.list"
     -o "Dir::Etc::SourceParts=$work/sources.d"
     -o "Dir::State::Lists=$work/lists"
     -o "Dir::Cache=$work/cache"
     -o "APT::Sandbox::User=$(id -un)")
"${apt[@]}" update
(cd "$work/source" && "${apt[@]}" source lcms2 >/dev/null)

unpacked=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'lcms2-*' | head -n 1)
[ -n "$unpacked" ] && [ -f "$unpacked/src/cmscgats.c" ] || { echo "fetch-lcms2-source.sh: no source unpacked" >&2; exit 1; }
rm -rf "${cache:?}/$(basename "$unpacked")"
mv "$unpacked" "$cache/"
echo "LittleCMS source in $cache/$(basename "$unpacked")"
