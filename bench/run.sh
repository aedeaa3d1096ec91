#!/usr/bin/env bash
# Builds the benchmarks in an optimised build of their own and runs each KASA_BENCH_REPEAT times (default 5),
# printing the medians of their figures with the machine's load before each benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kasa_install "${KASA_PACKAGES[@]}"
build=build-bench
repeat=${KASA_BENCH_REPEAT:-5}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASA_TESTS=OFF -DKASA_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# run_bench <name> <command...>: the medians of the runs of one benchmark.
run_bench() {
    local name=$1
    shift
    echo "== $name (medians of $repeat runs; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors)"
    local i files=()
    for ((i = 1; i <= repeat; i++)); do
        "$@" >"$out/$i" || echo "run $i of $name failed" >&2
        files+=("$out/$i")
    done
    python3 bench/medians.py "${files[@]}"
}

for bench in $(find "$build/bench" -maxdepth 2 -type f -executable -name 'bench_*' | sort); do
    run_bench "$(basename "$bench")" "$bench"
done
run_bench "bench_startup --debug" "$build/bench/startup/bench_startup" --debug
# The window start on an X display as well, where one can be made: offscreen loads no OpenGL library at all.
if command -v xvfb-run >/dev/null; then
    run_bench "bench_windowstart on Xvfb" xvfb-run -a -s "-screen 0 1366x768x24" "$build/bench/bench_windowstart"
fi
