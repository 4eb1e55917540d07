#!/usr/bin/env bash
# Kills (SIGKILL) the library commands that write at chosen moments and checks what each kill
# leaves: the export of every window into a blank library, their import from the example
# library, the AERC report of the batch program and the compaction of a library.
#
#   scripts/kill-campaign.sh [N]          N kills of each command at random moments (default 40)
#                                          and N more at random writes of the command
#   scripts/kill-campaign.sh --points K   K kills of each command at writes spread evenly over
#                                          its run (the same points on every machine)
#   KILL_CAMPAIGN_SEED=s                  the seed of the random choices (default 81)
#
# After each kill every library must pass PRAGMA integrity_check; the rows of the source (and of
# a library the command only reads) must be as before; an export or import keeps the records it
# wrote whole, so the target holds exactly the rows of a run that copied the first k records
# (for some k), and running the command again completes it; the report and the compaction leave
# the library's rows as they were; an output file is whole or absent; and no file is left that a
# complete run does not leave once the next run is over (no temporary copy, no journal, no import
# copy) - the copy of a stopped compaction goes as soon as the program opens the library again.
# Prints the counts per command; exit code 0 when every outcome was acceptable.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FENRIK_BUILD_DIR:-$root/build}
f7=${FENRIK_F7:-$build/src/app/f7}
driver=${FENRIK_KILL_DRIVER:-$build/tests/app/killcampaign/kill_campaign_driver}
preload=${FENRIK_KILL_AFTER_WRITES_LIB:-$build/tests/app/killcampaign/libfenrik_kill_after_writes.so}
blankdb=${FENRIK_BLANKDB:-$build/tools/f7blankdb/f7blankdb}
example=${FENRIK_EXAMPLE:-$build/data/fenrik-example.mdb}

points=0
count=40
if [[ ${1:-} == --points ]]; then
  points=${2:?"--points needs a number"}
  count=0
elif [[ -n ${1:-} ]]; then
  count=$1
fi
RANDOM=${KILL_CAMPAIGN_SEED:-81}

for tool in "$f7" "$driver" "$preload" "$blankdb" "$example"; do
  [[ -e $tool ]] || { echo "missing: $tool (build with -DFENRIK_BUILD_TESTS=ON)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "the sqlite3 command-line program is needed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/fenrik-kill-campaign.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The import makes its copies of the source in the temporary folder: one of the campaign's own.
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
# The program's settings and logs stay in the campaign's folder.
export HOME=$work/home
mkdir -p "$HOME"

failures=0
fail() {
  echo "FAULT [$1 kill at $2]: $3" >&2
  failures=$((failures + 1))
}

# Every row of every table of a library, as text, sorted; the time of writing left out.
rows() {
  sqlite3 "$1" "SELECT 'SELECT ''' || m.name || ':'' || ' ||
                  (SELECT group_concat('quote([' || c.name || '])', ' || ''|'' || ') FROM pragma_table_info(m.name) c
                   WHERE c.name <> 'Timestamp') || ' FROM [' || m.name || '];'
                FROM sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%'" |
    sqlite3 "$1" | LC_ALL=C sort
}

integrity() { sqlite3 "$1" "PRAGMA integrity_check" 2>&1 | tr '\n' ' ' | sed 's/ $//'; }

# The files of a folder, with their contents' checksums, journals and temporary files included.
files() { (cd "$1" && find . -type f -printf '%P\n' | LC_ALL=C sort | while read -r f; do echo "$f $(md5sum <"$f" | cut -c1-32)"; done); }

# Runs "$@" in the background and kills it after delay seconds (random mode) or at its n-th
# write (points mode); sets $landed to 1 when the kill stopped a running command.
run_killed() {
  local how=$1 at=$2
  shift 2
  landed=0
  if [[ $how == write ]]; then
    # The shell's report of the kill goes nowhere.
    { FENRIK_KILL_AFTER_WRITES=$at LD_PRELOAD=$preload "$@" >/dev/null 2>&1; } 2>/dev/null
    [[ $? -eq 137 ]] && landed=1
  else
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$at"
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null && landed=1
    fi
    wait "$pid" 2>/dev/null
  fi
}

# The number of writes a complete run of "$@" makes.
writes_of() {
  FENRIK_COUNT_WRITES=$work/writes LD_PRELOAD=$preload "$@" >/dev/null 2>&1
  cat "$work/writes"
}

# Milliseconds a complete run of "$@" takes.
millis_of() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}

# The kill moments of one command: "write n" or "time seconds" lines.
moments() {
  local writes=$1 millis=$2 i
  if ((points > 0)); then
    for ((i = 0; i < points; i++)); do echo "write $((1 + i * (writes - 1) / (points > 1 ? points - 1 : 1)))"; done
    return
  fi
  for ((i = 0; i < count; i++)); do
    echo "time $(awk -v r=$RANDOM -v m="$millis" 'BEGIN { printf "%.3f", r / 32767 * m * 1.1 / 1000 }')"
    echo "write $((1 + (RANDOM * 32768 + RANDOM) % writes))"
  done
}

windows=$(sqlite3 "$example" "SELECT ID FROM Window WHERE ID > 0 AND ChromicsIndex = 0 ORDER BY ID" | tr '\n' ' ')
read -r -a window_ids <<<"$windows"

summary=()

# One command killed at each of its moments. The caller sets: name; cmd (the command); dir (the
# folder it works in); setup (a function that fills dir afresh); check_rows (a function that
# judges the libraries' rows after the kill; it may set $state for after_rows); after_rows (the
# same after the command was run once more); and the file "$work/$name-files", what a complete
# run leaves in dir. Right after the kill an output file is whole or absent; the temporary files
# of a stopped run (a journal, a copy being built) must be gone once the next run is over.
campaign() {
  local writes millis n=0 stopped=0 leftovers=0
  rm -rf "${dir:?}"/* "$TMPDIR"/*
  $setup
  writes=$(writes_of "${cmd[@]}")
  rm -rf "${dir:?}"/* "$TMPDIR"/*
  $setup
  millis=$(millis_of "${cmd[@]}")
  while read -r how at; do
    rm -rf "${dir:?}"/* "$TMPDIR"/*
    $setup
    run_killed "$how" "$at" "${cmd[@]}"
    n=$((n + 1))
    stopped=$((stopped + landed))
    label="$how $at"
    local db check
    for db in "$dir"/*.mdb; do
      check=$(integrity "$db")
      [[ $check == ok ]] || fail "$name" "$label" "$(basename "$db"): $check"
    done
    $check_rows
    # An output file is there whole or not at all.
    local stray
    stray=$(files "$dir" | awk 'NR == FNR { whole[$1] = $2; next } ($1 in whole) && whole[$1] != $2 { print $1 }' "$work/$name-files" -)
    [[ -z $stray ]] || fail "$name" "$label" "half-written files: $(echo "$stray" | tr '\n' ' ')"
    local left_now
    left_now=$( (files "$dir" | grep -v -E '^[^ ]*\.mdb ' | grep -v -x -F -f "$work/$name-files" | cut -d' ' -f1
                 find "$TMPDIR" -type f -printf 'TMPDIR/%P\n') | sed -E 's/-[A-Za-z0-9]{6}\.mdb/-XXXXXX.mdb/; s/[0-9]+/N/g')
    if [[ -n $left_now ]]; then
      leftovers=$((leftovers + 1))
      echo "$left_now" >>"$work/$name-leftovers"
    fi
    # Opening the library again already removes what a stopped compaction left.
    if [[ $name == compact ]]; then
      (cd "$dir" && "$f7" -db lib.mdb -exit) >/dev/null 2>&1
      local left_open
      left_open=$(find "$dir" -type f ! -name lib.mdb ! -name lib.mdb-journal -printf '%P ')
      [[ -z $left_open ]] || fail "$name" "$label" "files left after the library was opened again: $left_open"
    fi
    # The next run completes the work and tidies what the stopped one left.
    "${cmd[@]}" >/dev/null 2>"$work/err" || fail "$name" "$label" "the run after the kill fails: $(head -1 "$work/err")"
    $after_rows
    stray=$(files "$dir" | grep -v -E '^[^ ]*\.mdb ' | grep -v -x -F -f "$work/$name-files")
    [[ -z $stray ]] || fail "$name" "$label" "files left after the next run: $(echo "$stray" | cut -d' ' -f1 | tr '\n' ' ')"
    local left
    left=$(find "$TMPDIR" -type f -printf '%P ')
    [[ -z $left ]] || fail "$name" "$label" "temporary files left after the next run: $left"
  done < <(moments "$writes" "$millis")
  local kinds=""
  [[ -s $work/$name-leftovers ]] && kinds=" [$(LC_ALL=C sort "$work/$name-leftovers" | uniq -c | awk '{ printf "%s%s x%s", sep, $2, $1; sep = ", " }')]"
  [[ -s $work/$name-states ]] && kinds+=" [records whole when killed: $(sort -n "$work/$name-states" | uniq -c | awk '{ printf "%s%s: %s", sep, $2, $1; sep = ", " }')]"
  summary+=("$name: $n kills, $stopped of them stopped it while it ran, $leftovers left files the next run removed$kinds (a complete run: $writes writes, $millis ms)")
}

# ---- Export and import: whole records, the first k of them ----------------------------------

traffic_command() {
  local folder=$1
  shift
  if [[ $name == export ]]; then cmd=("$driver" export "$folder/source.mdb" "$folder/target.mdb" 1 "$@")
  else cmd=("$driver" import "$folder/target.mdb" "$folder/source.mdb" 1 "$@"); fi
}
traffic_setup() {
  cp "$example" "$dir/source.mdb"
  "$blankdb" "$dir/target.mdb" >/dev/null
}
# The target holds the rows of a run that copied the first k records, for some k.
traffic_rows() {
  rows "$dir/source.mdb" | cmp -s - "$work/source-rows" || fail "$name" "$label" "the source library changed"
  rows "$dir/target.mdb" >"$work/got"
  state=-1
  local k
  for ((k = 0; k <= ${#window_ids[@]}; k++)); do
    cmp -s "$work/got" "$work/$name-prefix-$k" && state=$k && break
  done
  ((state >= 0)) && echo "$state" >>"$work/$name-states"
  ((state >= 0)) || fail "$name" "$label" "the target holds part of a record ($(wc -l <"$work/got") rows; after whole records: $(for ((k = 0; k <= ${#window_ids[@]}; k++)); do wc -l <"$work/$name-prefix-$k"; done | tr '\n' ' '))"
}
# Run again, the target holds what a complete run after those k records gives.
traffic_after() {
  ((state >= 0)) || return
  rows "$dir/target.mdb" | cmp -s - "$work/$name-after-$state" ||
    fail "$name" "$label" "the run after the kill leaves other rows than a complete run after $state records"
}

traffic() {
  name=$1
  dir=$work/$name
  local ref=$work/$name-ref k
  mkdir -p "$dir" "$ref"
  rows "$example" >"$work/source-rows"
  # The states a stopped run may leave: the target after the first k records, k = 0..n; and
  # what a complete run makes of each.
  for ((k = 0; k <= ${#window_ids[@]}; k++)); do
    rm -rf "${ref:?}"/*
    cp "$example" "$ref/source.mdb"
    "$blankdb" "$ref/target.mdb" >/dev/null
    if ((k > 0)); then
      traffic_command "$ref" "${window_ids[@]:0:k}"
      "${cmd[@]}" >/dev/null || { echo "the $name of $k records fails" >&2; exit 2; }
    fi
    rows "$ref/target.mdb" >"$work/$name-prefix-$k"
    traffic_command "$ref" "${window_ids[@]}"
    "${cmd[@]}" >/dev/null || { echo "the $name after $k records fails" >&2; exit 2; }
    rows "$ref/target.mdb" >"$work/$name-after-$k"
  done
  files "$ref" | grep -v -E '^(source|target)\.mdb ' >"$work/$name-files"
  traffic_command "$dir" "${window_ids[@]}"
  setup=traffic_setup check_rows=traffic_rows after_rows=traffic_after
  campaign
}

# ---- The AERC report: the library as it was, the output whole or absent ---------------------

same_library() {
  rows "$dir/lib.mdb" | cmp -s - "$work/$name-rows" ||
    fail "$name" "$label" "the library's rows changed: $(rows "$dir/lib.mdb" | diff - "$work/$name-rows" | grep '^[<>]' | head -2 | tr '\n' ' ')"
}

aerc_setup() { cp "$example" "$dir/lib.mdb"; }

aerc() {
  name=aerc
  dir=$work/aerc
  local ref=$work/aerc-ref
  mkdir -p "$dir" "$ref"
  local -a args=(-db lib.mdb -windowReport "AERC Energy Plus BSDF IDF" -WindowIDStart "${window_ids[0]}"
                 -WindowIDStop "${window_ids[-1]}" -Output out.idf -exit)
  cp "$example" "$ref/lib.mdb"
  (cd "$ref" && "$f7" "${args[@]}" >/dev/null 2>&1) || { echo "the AERC report fails" >&2; exit 2; }
  files "$ref" | grep -v -E '^lib\.mdb ' >"$work/aerc-files"
  [[ -s $work/aerc-files ]] || { echo "the AERC report writes no file" >&2; exit 2; }
  rows "$example" >"$work/aerc-rows"
  cmd=(env -C "$dir" "$f7" "${args[@]}")
  setup=aerc_setup check_rows=same_library after_rows=same_library
  campaign
}

# ---- Compaction: the library's rows as they were, compacted or not --------------------------

compact_setup() { cp "$work/compact-source.mdb" "$dir/lib.mdb"; }

compaction() {
  name=compact
  dir=$work/compact
  mkdir -p "$dir"
  # A library with room to give back: the example with a window deleted.
  cp "$example" "$work/compact-source.mdb"
  sqlite3 "$work/compact-source.mdb" "DELETE FROM Window WHERE ID = ${window_ids[-1]}"
  rows "$work/compact-source.mdb" >"$work/compact-rows"
  : >"$work/compact-files"
  cmd=("$driver" compact "$dir/lib.mdb")
  setup=compact_setup check_rows=same_library after_rows=same_library
  campaign
}

traffic export
traffic import
aerc
compaction

printf '%s\n' "${summary[@]}"
echo "faults: $failures"
((failures == 0))
