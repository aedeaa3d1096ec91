#!/usr/bin/env bash
# Builds the wire-parser and text-parser fuzzers with clang and libFuzzer and runs each for SECONDS (default 60),
# all at once, starting from the corpus in fuzz/corpus/<target>. New inputs collect in build-fuzz/corpus/<target>;
# crashes land in build-fuzz/crashes/<target>/. Usage: fuzz/run.sh [SECONDS [TARGET...]].
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/build.sh
kasa_install "${KASA_PACKAGES[@]}" clang

seconds=${1:-60}
build=build-fuzz
# Every target of the folder, or only those named after the seconds.
targets=("${@:2}")
if [ ${#targets[@]} -eq 0 ]; then
    for source in fuzz/fuzz_*.cpp; do
        name=${source#fuzz/fuzz_}
        targets+=("${name%.cpp}")
    done
fi
# Past the 64 KiB frame bounds of the readers, so that their overflow paths are reached; lengths up to the
# bound from the start, not grown slowly from the seeds.
max_len=$((256 * 1024))

kasa_fuzz_build "$build" "${targets[@]}"

export ASAN_OPTIONS=abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target" "$build/crashes/$target"
    "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -len_control=0 -print_final_stats=1 \
        -artifact_prefix="$build/crashes/$target/" "$build/corpus/$target" "fuzz/corpus/$target" \
        >"$build/fuzz_$target.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${targets[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_${targets[$i]}.log" || true) ok"
    else
        echo "${targets[$i]}: FAILED, see $build/fuzz_${targets[$i]}.log"
        failed=1
    fi
done
exit $failed
