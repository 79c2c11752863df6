#!/usr/bin/env bash
# Builds a Release build and starts the program on the demo content.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZF_BUILD_TESTS=OFF -DZF_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
# The program folder to run on: the demo content, built once. The program reads its content and
# settings from the folder it stands in, so a copy of the fresh build is started from there.
[ -d demo ] || "$build/tools/democontent/zf_democontent" demo
cp -f "$build/src/app/zunderfeld" demo/zunderfeld
exec demo/zunderfeld "$@"
