#!/usr/bin/env bash
# Runs a slow unit that libFuzzer kept once more alone and removes it unless it is slow again:
#   ./scripts/fuzz-slow-unit.sh <fuzzer> <unit> <seconds>
# Slow is libFuzzer's own time for the unit ("Executed <unit> in N ms"), not the process's: on a busy
# machine the start alone may take longer than the unit. A run that fails, or that does not say how long
# the unit took, keeps it.
set -uo pipefail
fuzzer=$1 unit=$2 seconds=$3
output=$(nice "$fuzzer" -timeout=20 -rss_limit_mb=2048 "$unit" 2>&1)
status=$?
printf '%s\n' "$output"
ms=$(printf '%s\n' "$output" | sed -n 's/^Executed .* in \([0-9][0-9]*\) ms$/\1/p' | tail -1)
if [ $status -eq 0 ] && [ -n "$ms" ] && [ "$ms" -lt $((seconds * 1000)) ]; then
    echo "$unit: $ms ms when run again, not a finding"
    rm -f "$unit"
fi
