#!/usr/bin/env bash
# Builds a Release build and starts the program on the demo content.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZF_BUILD_TESTS=OFF -DZF_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
if [ ! -x "$build/src/app/zunderfeld" ]; then
    echo "The program has no window yet."
    exit 0
fi
exec "$build/src/app/zunderfeld" "$@"
