#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks it with lintian (any error or warning
# fails), installs it with apt-get and has the installed /usr/bin/f7, run by a user who is not
# root, calculate a copy of the package's example library with -calcGlz and -calcWin.
# Needs root (or sudo): it installs the package and creates the user fenrik-check if missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENRIK_BUILD_DIR:-$root/build}
out=$build/package
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi

rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" > "$out.log" 2>&1) || { cat "$out.log"; exit 1; }
debs=("$out"/fenrik_*.deb)
deb=${debs[0]}
echo "package: $deb"

lintian --fail-on error,warning --tag-display-limit 0 "$deb"
echo "lintian: no errors or warnings"

export DEBIAN_FRONTEND=noninteractive
(cd "$out" && $SUDO apt-get install -y -qq --reinstall "./$(basename "$deb")")

user=fenrik-check
id "$user" > /dev/null 2>&1 || $SUDO useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
# The helpers lie where the installed f7 looks for them and start for the user with their
# libraries found: without arguments each answers with its own message.
for helper in kalde lumivex lvxscat; do
  said=$($SUDO runuser -u "$user" -- "/usr/lib/fenrik/$helper" 2>&1 < /dev/null || true)
  [[ $said == "$helper: "* ]] || { echo "/usr/lib/fenrik/$helper does not start for $user: $said"; exit 1; }
  echo "/usr/lib/fenrik/$helper starts for $user"
done
# A copy of the example library in the user's own folder: the installed one is read-only.
$SUDO runuser -u "$user" -- env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$home" \
    bash -euo pipefail -c '
  work=$(mktemp -d)
  trap "rm -rf \"$work\"" EXIT
  cp /usr/share/fenrik/fenrik-example.mdb "$work/example.mdb"
  # the modelled frame and glazing bar of window 4 read their model files beside the library
  cp /usr/share/fenrik/example-kalde-frame.kld /usr/share/fenrik/example-kalde-divider.kld "$work/"
  cd "$work"
  for calc in -calcGlz -calcWin; do
    /usr/bin/f7 -db "$work/example.mdb" -idStart 1 -idStop 100000 -log run.log $calc -exit ||
      { status=$?; cat run.log; echo "installed f7 $calc: exit code $status"; exit 1; }
    echo "installed f7 $calc on the example library, as $(id -un): exit code 0"
  done'
