#!/usr/bin/env bash
# Builds a Release build and starts the program on the demo content.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZF_BUILD_TESTS=OFF -DZF_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
# The demo folder is a program folder: content archives, zunderfeld.ini and data/. The program reads
# them from the folder it stands in, so a copy of the fresh build is started from there.
if [ ! -d demo ]; then
    if [ ! -x "$build/tools/democontent/zf_democontent" ]; then
        echo "The demo-content builder is not part of this build yet."
        exit 1
    fi
    "$build/tools/democontent/zf_democontent" demo
fi
cp -f "$build/src/app/zunderfeld" demo/zunderfeld
exec demo/zunderfeld "$@"
