#!/usr/bin/env bash
# Checks that the sources under src/, tools/ and fuzz/ compile with Debian's clang (clang 14):
# a syntax-only pass with the build's own flags, so that code only a newer compiler takes is
# caught before the fuzz build meets it. Needs a configured and built folder (its
# compile_commands.json and the generated Qt sources). Runs a few files at a time.
#   scripts/clang-syntax.sh [-j jobs] [build-folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
while getopts "j:" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    *) echo "usage: $0 [-j jobs] [build-folder]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-${FENRIK_BUILD_DIR:-$root/build}}
clang=$(command -v clang++-14 || command -v clang++ || true)
[ -n "$clang" ] || { echo "the syntax check needs clang (apt-get install clang-14)" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure the build first" >&2; exit 2; }

python3 - "$build/compile_commands.json" "$root" "$clang" "$jobs" <<'PY'
import json, os, shlex, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

commands, root, clang, jobs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
roots = tuple(os.path.join(root, d) + os.sep for d in ("src", "tools", "fuzz"))
entries, seen = [], set()
for e in json.load(open(commands)):
    source = os.path.normpath(os.path.join(e["directory"], e["file"]))
    if not source.startswith(roots) or not source.endswith((".cpp", ".cc")):
        continue
    args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
    kept, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a == e["file"] or os.path.normpath(os.path.join(e["directory"], a)) == source:
            continue
        kept.append(a)
    key = (source, tuple(kept))
    if key in seen:
        continue
    seen.add(key)
    entries.append((e["directory"], source, kept))

def check(entry):
    directory, source, flags = entry
    run = subprocess.run([clang, *flags, "-fsyntax-only", "-w", "-Wno-unknown-warning-option", source],
                         cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return source, run.returncode, run.stdout

failed = 0
with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
    for source, code, output in pool.map(check, entries):
        if code != 0:
            failed += 1
            sys.stdout.write(output)
            print("clang syntax check failed: " + os.path.relpath(source, root), flush=True)
print("%d of %d sources pass the clang syntax check (%s)" % (len(entries) - failed, len(entries), os.path.basename(clang)))
sys.exit(1 if failed else 0)
PY
