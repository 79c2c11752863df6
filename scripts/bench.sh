#!/usr/bin/env bash
# Builds a Release build and runs the benchmarks; extra arguments go to each benchmark program
# (for example --benchmark_filter=Answer).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" "$@"
done
