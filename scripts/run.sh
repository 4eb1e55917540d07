#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program with the arguments given.
# The build's progress and any compile error go to standard error, so the program's own
# output stays apart from it.
#
# On the first start (no default library yet, and no library named in the settings) the example
# library is put in place as the default library, so there is something to calculate at once.
# It never replaces a library that exists. FENRIK_EXAMPLE=0 skips it: the program then creates
# a blank library, as it always does when there is none. The example optical-data database is put
# in place the same way, where Preferences looks for one by default.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENRIK_BUILD_DIR:-$root/build}
"$root/scripts/deps.sh" >&2
"$root/scripts/build.sh" -DFENRIK_BUILD_TESTS=OFF -DFENRIK_BUILD_BENCH=OFF >&2

# The program's folders, as it finds them (see the README's table of files).
xdg_folder() {  # <override variable value> <XDG value> <default below $HOME>
  if [[ -n $1 ]]; then echo "$1"
  elif [[ $2 == /* ]]; then echo "$2/fenrik"
  else echo "$HOME/$3/fenrik"; fi
}
settings=$(xdg_folder "${FENRIK_CONFIG_DIR:-}" "${XDG_CONFIG_HOME:-}" .config)
shared=$(xdg_folder "${FENRIK_SHARED_DATA_DIR:-}" "${XDG_DATA_HOME:-}" .local/share)
version=$(sed -n 's/^project(FENRIK VERSION \([0-9]*\)\.\([0-9]*\).*/\1.\2/p' "$root/CMakeLists.txt")
program_data=${FENRIK_PROGRAM_DATA_DIR:-$shared/FENRIK$version}
default_library=$program_data/f7.mdb
example=$build/data/fenrik-example.mdb
named_in_settings() {
  [[ -f $settings/f7.ini ]] && grep -qiE '^[[:space:]]*WindowDatabase[[:space:]]*=[[:space:]]*[^[:space:]]' "$settings/f7.ini"
}
if [[ ${FENRIK_EXAMPLE:-1} != 0 && -f $example && ! -e $default_library ]] && ! named_in_settings; then
  mkdir -p "$program_data"
  cp -n "$example" "$default_library"
  # The model files of its modelled frame and divider, which it names beside itself.
  for model in "$build"/data/example-kalde-*.kld; do
    [[ -f $model ]] && cp -n "$model" "$program_data/"
  done
  echo "The example library is the default library: $default_library" >&2
fi
# The example optical-data database, where Preferences looks for it by default (PRISMO.mdb in the
# program data folder), unless one is there or the settings name another.
optical_data=$program_data/PRISMO.mdb
example_optical=$build/data/PRISMO.mdb
names_other_optical_data() {  # a P5Database setting naming a file other than the default one
  local named
  [[ -f $settings/f7.ini ]] || return 1
  named=$(sed -n 's/^[[:space:]]*[Pp]5[Dd][Aa][Tt][Aa][Bb][Aa][Ss][Ee][[:space:]]*=[[:space:]]*\(.*[^[:space:]]\)[[:space:]]*$/\1/p' \
    "$settings/f7.ini" | tr -d '\r' | head -n 1)
  [[ -n $named && $named != "$optical_data" && $named != PRISMO.mdb ]]
}
if [[ ${FENRIK_EXAMPLE:-1} != 0 && -f $example_optical && ! -e $optical_data ]] && ! names_other_optical_data; then
  mkdir -p "$program_data"
  cp -n "$example_optical" "$optical_data"
  echo "The example optical-data database is the default one: $optical_data" >&2
fi
exec "$build/src/app/f7" "$@"
