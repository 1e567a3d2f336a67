#!/usr/bin/env bash
# Builds cairo for a Windows cross build as static libraries, from Debian's
# source packages of the same versions as the machine's own cairo: cairo with
# its image, PNG, SVG and win32 surfaces and the win32 font backend (Windows'
# fonts, no fontconfig or FreeType), pixman, libpng, and zlib from Debian's
# libz-mingw-w64-dev. Debian ships none of the others for mingw-w64.
#   build-windows-cairo.sh TRIPLE CACHE
# Prints the installed folder, CACHE/cairo-TRIPLE-KEY, on standard output. The
# key holds the source versions and this script's own hash, so a warm run
# finds the folder and builds nothing, and a change of either builds anew.
set -euo pipefail
triple=${1:?usage: build-windows-cairo.sh TRIPLE CACHE}
cache=${2:?usage: build-windows-cairo.sh TRIPLE CACHE}
here=$(cd "$(dirname "$0")" && pwd)
jobs=${WALL_JOBS:-$(nproc)}

# Debian's source package and the installed package that gives its version.
sources=(cairo:libcairo2-dev pixman:libpixman-1-dev libpng1.6:libpng-dev)
wanted=()
key=""
for entry in "${sources[@]}"; do
  package=${entry%%:*}
  version=$(dpkg-query -W -f='${source:Version}' "${entry#*:}" 2>/dev/null) ||
    { echo "build-windows-cairo.sh: ${entry#*:} is not installed (bash scripts/install-deps.sh)" >&2; exit 1; }
  wanted+=("$package=$version")
  key+="$package-$version-"
done
key+=$(sha256sum "$0" | cut -c1-12)
prefix=$cache/cairo-$triple-${key//[+~:]/_}
if [ -f "$prefix/lib/libcairo.a" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/cairo-$triple.lock"
flock 9
if [ -f "$prefix/lib/libcairo.a" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/cairo-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
bash "$here/fetch-debian-source.sh" "$work/source" "${wanted[@]}" >&2
staging=$work/prefix
log=$work/build.log

build() {  # build NAME COMMAND...: runs one step, the log shown only on failure
  local name=$1
  shift
  echo "building $name for $triple" >&2
  if ! "$@" >>"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "build-windows-cairo.sh: $name failed" >&2
    exit 1
  fi
}

# Only the libraries and their headers: the test suites and demos of the three
# would take longer than the libraries themselves.
export PKG_CONFIG_LIBDIR=$staging/lib/pkgconfig:/usr/$triple/lib/pkgconfig PKG_CONFIG_PATH=
export CPPFLAGS="-I$staging/include" LDFLAGS="-L$staging/lib" CFLAGS="-O2"
host=(--host="$triple" --prefix="$staging" --enable-static --disable-shared)

cd "$work/source"/libpng1.6-*/
build libpng ./configure "${host[@]}"
build libpng make -j "$jobs" install

cd "$work/source"/pixman-*/
build pixman ./configure "${host[@]}" --disable-gtk --disable-libpng --disable-openmp
build pixman make -j "$jobs" -C pixman install
build pixman make install-pkgconfigDATA

cd "$work/source"/cairo-*/
# Debian's patches to cairo's build files serve its Linux packages (perf tools,
# maintainer mode, the export list); the released configure does for this
# build, so its outputs are marked as new as the patched inputs and make does
# not ask for automake.
find . \( -name Makefile.in -o -name aclocal.m4 -o -name configure -o -name config.h.in \) -exec touch {} +
build cairo ./configure "${host[@]}" --enable-win32 --enable-win32-font --enable-png --enable-svg \
  --disable-ps --disable-pdf --disable-script --disable-xlib --disable-xcb --disable-ft --disable-fc \
  --disable-gobject --disable-interpreter --disable-trace --disable-gtk-doc --disable-valgrind
build cairo make -j "$jobs" -C src install

# The libtool and pkg-config files name the staging folder: the cross build
# names the archives itself.
rm -rf "$staging/lib/pkgconfig" "$staging"/lib/*.la "$staging/bin" "$staging/share"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "$prefix"
