#!/usr/bin/env bash
# Fetches Debian source packages into CACHE/NAME-VERSION for the cross builds
# (Debian ships no LittleCMS, cairo, pixman or libpng for mingw-w64).
#   fetch-debian-source.sh CACHE PACKAGE[=VERSION]...
# apt-get works from a source list of its own, made from the machine's Debian
# sources with deb-src, and keeps its lists and caches in a temporary folder,
# so the machine's apt set-up is left as it is. apt checks the files against
# Debian's signed indexes, and dpkg-source applies Debian's patches.
set -euo pipefail
cache=${1:?usage: fetch-debian-source.sh CACHE PACKAGE[=VERSION]...}
shift
[ $# -gt 0 ] || { echo "usage: fetch-debian-source.sh CACHE PACKAGE[=VERSION]..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources.d" "$work/lists/partial" "$work/cache/archives/partial" "$cache"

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

# The upstream tarball alone, checked against the hash in Debian's signed
# index, for a package whose Debian changes cannot be fetched (a registry that
# serves no .diff.gz): the library is the same, without Debian's packaging.
# Called in a condition, where set -e does not hold: each step says itself
# whether it failed.
fetch_upstream() {
  local wanted=$1 package=$2 folder=$3 uri name size hash version
  read -r uri name size hash < <("${apt[@]}" source --print-uris "$wanted" | grep "\.orig\.tar\." | head -n 1) || return 1
  [ -n "${name:-}" ] && [ -n "${hash:-}" ] || return 1
  /usr/lib/apt/apt-helper -qq -o "APT::Sandbox::User=$(id -un)" download-file "${uri//\'/}" "$folder/$name" "$hash" || return 1
  version=${name#"${package}_"}
  version=${version%.orig.tar.*}
  mkdir "$folder/$package-$version" || return 1
  tar -xf "$folder/$name" -C "$folder/$package-$version" --strip-components=1 || return 1
  echo "$package: Debian's changes are not served; built from the upstream tarball of Debian's index" >&2
}

for wanted in "$@"; do
  package=${wanted%%=*}
  mkdir -p "$work/source/$package"
  (cd "$work/source/$package" && "${apt[@]}" source "$wanted" >/dev/null 2>&1) ||
    fetch_upstream "$wanted" "$package" "$work/source/$package" ||
    { echo "fetch-debian-source.sh: cannot fetch the source of $wanted" >&2; exit 1; }
  unpacked=$(find "$work/source/$package" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  [ -n "$unpacked" ] || { echo "fetch-debian-source.sh: no source of $wanted unpacked" >&2; exit 1; }
  rm -rf "${cache:?}/$(basename "$unpacked")"
  mv "$unpacked" "$cache/"
  echo "$package source in $cache/$(basename "$unpacked")"
done
