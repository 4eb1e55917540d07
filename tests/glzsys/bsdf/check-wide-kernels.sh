#!/usr/bin/env bash
# The wide dense kernels' library is loaded on every processor, so nothing in it may run at
# load time (its code may use instructions the processor lacks), and it exports only its entry
# point (so none of its template code stands in for the baseline build's).
set -euo pipefail
library=$1
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
[[ $exported == FenrikWideDenseKernels ]] || { echo "exports more than its entry point: $exported"; exit 1; }
# One entry in .init_array: the C runtime's own (frame_dummy), no constructor of ours.
hex=$(readelf -W -S "$library" | sed -n 's/.*\.init_array *INIT_ARRAY *[0-9a-f]* [0-9a-f]* \([0-9a-f]*\) .*/\1/p')
size=$((16#${hex:-0}))
[[ $size -le 8 ]] || { echo ".init_array holds $((size / 8)) entries"; exit 1; }
if readelf -W -S "$library" | grep -q '\.preinit_array'; then echo "has .preinit_array"; exit 1; fi
echo "entry point only, no load-time code"
