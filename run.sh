#!/usr/bin/env bash
# Builds a Release build and starts the program on the demo content.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZF_BUILD_TESTS=OFF -DZF_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
# The program folder to run on: the demo content, built once, laid out as an installation. The fresh
# build becomes its installed program file (the name [spawn] runexe gives) with the launcher beside it,
# and the launcher starts it as an installation's start does.
[ -d demo ] || "$build/tools/democontent/zf_democontent" demo
runexe=$(sed -n '/^\[spawn\]/,/^\[/s/^runexe=\([^\r]*\)\r\?$/\1/p' demo/zunderfeld.ini | head -n 1)
runexe=${runexe:-kelvorn000000.exe}
case "$runexe" in
*/*) echo "run.sh: demo/zunderfeld.ini names the program file \"$runexe\" outside the folder" >&2; exit 1 ;;
esac
cp -f "$build/src/app/zunderfeld" "demo/$runexe"
cp -f "$build/src/app/zunderfeld-launcher" demo/zunderfeld-launcher
exec demo/zunderfeld-launcher
