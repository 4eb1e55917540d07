#!/usr/bin/env bash
# Builds the Debian package of the build folder given, unpacks it into a temporary root and
# checks what an installation gets: the program starts and ends a batch run with exit code 0,
# its data and the example library are where it looks for them, the desktop entry validates,
# and the package depends on the Debian packages of the libraries the program links.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$build"
cpack -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for library in libqt6widgets6 libsqlite3-0 libc6; do
  grep -q "$library" <<< "$depends" || { echo "the package does not depend on $library"; exit 1; }
done
dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/f7 usr/bin/lvxscat usr/share/fenrik/fenrik.std usr/share/fenrik/f6_full_basis.xml \
            usr/share/fenrik/fenrik-example.mdb usr/share/applications/fenrik.desktop \
            usr/share/icons/hicolor/scalable/apps/fenrik.svg usr/share/man/man1/f7.1; do
  [[ -e $work/root/$file ]] || { echo "missing from the package: $file"; exit 1; }
done
desktop-file-validate "$work/root/usr/share/applications/fenrik.desktop"
mkdir -p "$work/home"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$work/home" \
    FENRIK_CONFIG_DIR="$work/home/config" FENRIK_REGISTRY_DIR="$work/home/config" \
    FENRIK_SHARED_DATA_DIR="$work/home/share" FENRIK_PROGRAM_DATA_DIR="$work/home/program" \
    "$work/root/usr/bin/f7" -exit
echo "f7 -exit: exit code 0"
