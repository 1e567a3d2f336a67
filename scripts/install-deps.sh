#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing:
# through apt-get when run as root, otherwise prints the line to run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
# Packages of another architecture (wine32:i386) need it added to dpkg first.
foreign=$(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\([a-z0-9]*\)$/\1/p' | sort -u)
if [ "$(id -u)" -eq 0 ]; then
  for arch in $foreign; do
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
  done
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "missing packages; run as root:" >&2
  for arch in $foreign; do
    echo "  sudo dpkg --add-architecture $arch && sudo apt-get update" >&2
  done
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
