#!/bin/bash
# Runs f7guidepictures on a copy of the example library into a temporary folder and checks that
# every picture the user's guide names is made and is a non-empty PNG; that the IP window editor
# showed window 4's stored size in inches; that the list's title names the library by no folder
# of the run; and that the chromogenic pictures showed the product's last state (flat T 0.02) as
# Dark and, at 1.5 V, the state between those at 1 and 2 V (T 0.45 and 0.30: 0.375 on the line).
#   check-guide-pictures.sh <f7guidepictures> <example library> <user-guide.md> <sqlite3>
set -u
tool=$1 library=$2 guide=$3 sqlite=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
if ! QT_QPA_PLATFORM=offscreen FENRIK_SHARED_DATA_DIR="$work/share" FENRIK_PROGRAM_DATA_DIR="$work/program" \
     "$tool" "$library" "$work/out" >"$work/stdout" 2>"$work/stderr"; then
  echo "f7guidepictures failed:"; cat "$work/stderr"; exit 1
fi
names=$(grep -o '](guide-[^)]*\.png)' "$guide" | tr -d '()]')
[ -n "$names" ] || { echo "the guide names no pictures"; exit 1; }
for name in $names; do
  file="$work/out/$name"
  if [ ! -s "$file" ]; then echo "not made: $name"; fail=1; continue; fi
  if [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then echo "not a PNG: $name"; fail=1; fi
done
# The size the IP editor showed, against the stored millimetres at 25.4 mm an inch (three
# decimals, truncated as the editor truncates).
size=$("$sqlite" -readonly "$library" "SELECT Width, Height FROM Window WHERE ID = 4" | \
       awk -F'|' '{ printf "%.3f x %.3f", int($1 / 25.4 * 1000) / 1000, int($2 / 25.4 * 1000) / 1000 }')
shown=$(sed -n 's/^window-size-ip: //p' "$work/stdout")
if [ -z "$size" ] || [ "$shown" != "$size" ]; then
  echo "the IP window editor showed \"$shown\", the stored size is \"$size\" inches"; fail=1
fi
title=$(sed -n 's/^list-title: //p' "$work/stdout")
case "$title" in
  *"$work"* | *"$(dirname "$library")"* | "") echo "the list's title shows the run's folder: \"$title\""; fail=1 ;;
esac
for expected in "chromogenic-dark: EC state 4 V (guide) Tsol 0.020" "chromogenic-custom: Custom Tsol 0.375"; do
  if ! grep -qxF "$expected" "$work/stdout"; then
    echo "expected \"$expected\", shown: $(grep '^chromogenic-' "$work/stdout" | tr '\n' ';')"; fail=1
  fi
done
[ $fail -eq 0 ] && echo "every picture made; the IP window editor showed $shown"
exit $fail
