#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz and
# runs each for the given number of seconds (default 60), at most FUZZ_JOBS (default 4) at a time.
#   ./scripts/fuzz.sh [seconds] [target ...]
# A target stops at its first finding; with FUZZ_KEEP_GOING=1 it runs its whole time in libFuzzer's fork
# mode and collects every finding.
# Seeds are written by the project's own tools into build/fuzz/seeds; what a fuzzer adds goes into
# build/fuzz/corpus/<target>. A finding stays in build/fuzz/findings/<target>/ and fails the script; a slow
# input counts only if libFuzzer takes long for it again when it is run once more alone.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
./scripts/install-deps.sh --fuzz

build=build/fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZF_FUZZ=ON \
    -DZF_SANITIZE=ON -DZF_BUILD_TESTS=OFF -DZF_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target zf_fuzzers -j"${FUZZ_BUILD_JOBS:-4}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(zip content ini testdef rtf report xls xlsx biff8 swf cp1252 jpeg ogg backup unit_journal)
fi

seeds=$build/seeds
# Written again when a target has no seeds yet (a target added since).
for t in "${targets[@]}"; do [ -d "$seeds/$t" ] || rm -rf "$seeds"; done
if [ ! -d "$seeds" ]; then
    "$build/fuzz/zf_fuzz_seeds" "$seeds.new"
    # LibreOffice's own XLS and XLSX of our workbook, where it is installed.
    if command -v soffice >/dev/null; then
        lo=$(mktemp -d)
        cp "$seeds.new/xls/ours.xls" "$lo/libreoffice.xls"
        (cd "$lo" && timeout 120 soffice -env:UserInstallation=file://$lo/profile --headless \
            --convert-to xlsx libreoffice.xls >/dev/null 2>&1 &&
            timeout 120 soffice -env:UserInstallation=file://$lo/profile --headless \
                --convert-to xls:"MS Excel 97" --outdir out libreoffice.xlsx >/dev/null 2>&1) || true
        [ -f "$lo/libreoffice.xlsx" ] && cp "$lo/libreoffice.xlsx" "$seeds.new/xlsx/"
        [ -f "$lo/out/libreoffice.xls" ] && cp "$lo/out/libreoffice.xls" "$seeds.new/xls/"
        rm -rf "$lo"
    fi
    # RTF that word processors wrote (the report tests' fixtures), those small enough to lay out quickly.
    for t in rtf report; do
        find tests/platform/rtf/fixtures -name '*.rtf' -size -24k -exec cp {} "$seeds.new/$t/" \;
    done
    mv "$seeds.new" "$seeds"
fi

# The targets that read files write their input to a scratch file of their own here.
export TMPDIR=$PWD/$build/tmp
mkdir -p "$TMPDIR"
trap 'rm -rf "$TMPDIR"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
# libFuzzer keeps an input that took longer than this many seconds as slow-unit-*.
slow=10
keep_going=()
[ "${FUZZ_KEEP_GOING:-0}" = 1 ] && keep_going=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
pids=()
running() {
    local n=0 p
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && n=$((n + 1)); done
    echo $n
}
for t in "${targets[@]}"; do
    corpus=$build/corpus/$t findings=$build/findings/$t
    mkdir -p "$corpus" "$findings"
    while [ "$(running)" -ge "${FUZZ_JOBS:-4}" ]; do sleep 1; done
    (
        set +e
        nice "$build/fuzz/fuzz_$t" "$corpus" "$seeds/$t" -max_total_time="$seconds" -timeout=20 \
            -report_slow_units=$slow -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$findings/" \
            -print_final_stats=1 "${keep_going[@]}" >"$build/fuzz-$t.log" 2>&1
        status=$?
        # On a busy machine a unit is slow because the machine is: it is run once more alone and stays a
        # finding only if it is slow (or fails) again.
        for unit in "$findings"/slow-unit-*; do
            [ -e "$unit" ] && ./scripts/fuzz-slow-unit.sh "$build/fuzz/fuzz_$t" "$unit" "$slow" >>"$build/fuzz-$t.log"
        done
        [ -n "$(ls -A "$findings")" ] && status=1
        execs=$(grep -aoE '^#[0-9]+' "$build/fuzz-$t.log" | tail -1 | tr -d '#')
        if [ $status -eq 0 ]; then
            echo "fuzz_$t: no finding in ${seconds} s (${execs} inputs)"
        else
            echo "fuzz_$t: FINDING, see $build/fuzz-$t.log and $findings/ ($(ls "$findings" | wc -l) inputs)"
        fi
        exit $status
    ) &
    pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
