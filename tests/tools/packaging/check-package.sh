#!/usr/bin/env bash
# Builds the Debian package of the build folder given, unpacks it into a temporary root and
# checks what an installation gets: only f7 on the PATH, its helpers and its own library in
# /usr/lib/fenrik, its data and the example library where it looks for them; the desktop entry
# and the AppStream file validate; the package depends on the Debian packages of the libraries
# the program links and of the HTTP client library the updater loads; and the unpacked program,
# run from the unpacked tree, calculates a copy of the example library's glazing systems and
# windows.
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
for library in libqt6widgets6 libsqlite3-0 libc6 libcurl4; do
  grep -q "$library" <<< "$depends" || { echo "the package does not depend on $library"; exit 1; }
done
dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/f7 usr/lib/fenrik/kalde usr/lib/fenrik/lumivex usr/lib/fenrik/lvxscat \
            usr/share/fenrik/fenrik.std usr/share/fenrik/f6_full_basis.xml \
            usr/share/fenrik/fenrik-example.mdb usr/share/fenrik/example-kalde-frame.kld \
            usr/share/fenrik/example-kalde-divider.kld usr/share/fenrik/PRISMO.mdb \
            usr/share/applications/fenrik.desktop \
            usr/share/metainfo/invalid.fenrik.fenrik.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/fenrik.svg usr/share/man/man1/f7.1.gz \
            usr/share/doc/fenrik/copyright usr/share/doc/fenrik/changelog.gz usr/share/doc/fenrik/README.md \
            usr/share/doc/fenrik/user-guide.md usr/share/doc/fenrik/guide-glazing-editor-si.png; do
  [[ -e $work/root/$file ]] || { echo "missing from the package: $file"; exit 1; }
done
# Every picture the installed user's guide shows lies beside it.
for picture in $(grep -o '](guide-[^)]*\.png)' "$work/root/usr/share/doc/fenrik/user-guide.md" | tr -d '()]'); do
  [[ -f $work/root/usr/share/doc/fenrik/$picture ]] || { echo "missing from the package: the guide's $picture"; exit 1; }
done
on_path=$(cd "$work/root" && for d in bin sbin usr/bin usr/sbin usr/games usr/local/bin; do
  if [[ -d $d ]]; then find "$d" -mindepth 1; fi
done | sort | tr '\n' ' ')
[[ $on_path == "usr/bin/f7 " ]] || { echo "on the PATH besides usr/bin/f7: $on_path"; exit 1; }
controls=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
for script in postinst postrm; do
  if grep -qx "./$script" <<< "$controls"; then
    echo "the package has a $script script"; exit 1
  fi
done
desktop-file-validate "$work/root/usr/share/applications/fenrik.desktop"
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$work/root/usr/share/metainfo/invalid.fenrik.fenrik.metainfo.xml"
fi
mkdir -p "$work/home"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$work/home" \
    FENRIK_CONFIG_DIR="$work/home/config" FENRIK_REGISTRY_DIR="$work/home/config" \
    FENRIK_SHARED_DATA_DIR="$work/home/share" FENRIK_PROGRAM_DATA_DIR="$work/home/program" \
    "$work/root/usr/bin/f7" -exit
echo "f7 -exit: exit code 0"
cp "$work/root/usr/share/fenrik/fenrik-example.mdb" "$work/example.mdb"
cp "$work/root/usr/share/fenrik/"example-kalde-*.kld "$work/"
for calc in -calcGlz -calcWin; do
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$work/home" \
      FENRIK_CONFIG_DIR="$work/home/config" FENRIK_REGISTRY_DIR="$work/home/config" \
      FENRIK_SHARED_DATA_DIR="$work/home/share" FENRIK_PROGRAM_DATA_DIR="$work/home/program" \
      "$work/root/usr/bin/f7" -db "$work/example.mdb" -idStart 1 -idStop 100000 $calc -exit
  echo "f7 $calc on the example library: exit code 0"
done
