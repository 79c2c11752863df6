#!/usr/bin/env bash
# Builds a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZF_SANITIZE=ON -DZF_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure -j"$(nproc)"

# The web engine cannot run under the sanitizers: the clip test that renders through it runs from a
# plain build.
cd - >/dev/null
web=build/test-web
cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZF_WERROR=ON -DZF_BUILD_BENCH=OFF >/dev/null
cmake --build "$web" -j"$(nproc)" --target test_platform_web
cd "$web"
ctest --output-on-failure -R '^RuffleClip\.|^test_platform_web\.WholeShuffled$'
