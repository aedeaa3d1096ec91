#!/usr/bin/env bash
# Builds the benchmarks in an optimised build of their own and runs each once.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
kasa_install "${KASA_PACKAGES[@]}"
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASA_TESTS=OFF -DKASA_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
for bench in $(find "$build/bench" -maxdepth 2 -type f -executable -name 'bench_*' | sort); do
    echo "== $(basename "$bench")"
    "$bench"
done
echo "== bench_startup --debug"
"$build/bench/startup/bench_startup" --debug
