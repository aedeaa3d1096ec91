#!/usr/bin/env bash
# Installs what is missing, checks the formatting of changed C++ files, the names the test files
# define, the folder order of the includes and that every header compiles alone, builds kasa with
# AddressSanitizer and UndefinedBehaviorSanitizer, checks that every source file compiles alone and that a
# fuzzer links as fuzz/run.sh builds it, starts the services the tests need and runs every test.
# KASA_JOBS sets the number of parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/mariadb.sh
source scripts/postgresql.sh
source scripts/build.sh

kasa_install "${KASA_PACKAGES[@]}" "${KASA_TEST_PACKAGES[@]}"
kasa_check_format
# A folder's test classes share one program: the classes their files define must not clash.
python3 scripts/check_test_names.py .

export LANG=C.UTF-8
jobs=${KASA_JOBS:-$(nproc)}
build=build-test
# A folder includes only the folders before it, and every header compiles on its own.
python3 scripts/check_folders.py . --headers "$build/headers" --jobs "$jobs"
# clang with precompiled Qt headers and Ninja: the build is most of the run's time. The code is not
# optimised and carries only line tables (what the sanitizers' reports need); the sanitizers check it
# all the same. The benchmarks are built (not run), so that they keep compiling and linking.
kasa_fresh_build "$build" Ninja clang++
kasa_configure -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DKASA_TESTS=ON -DKASA_BENCH=ON -DKASA_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only"
cmake --build "$build" -j"$jobs" 2>&1 | tee "$build/build.log"
warnings=$(grep -c 'warning:' "$build/build.log" || true)
[ "$warnings" -eq 0 ] || echo "$warnings compiler warnings, see $build/build.log"
# The source files changed by the last commit or since, and those that read a changed header, compile alone,
# without the precompiled header and outside their unity batch, as a plain build with gcc and make compiles them
# (every file of the tree costs as much as the build again).
python3 scripts/check_sources.py "$build" --changed --jobs "$jobs"
# A libFuzzer program built exactly as fuzz/run.sh builds every target links and runs: the SQL script splitter,
# whose library is among the first.
kasa_fuzz_build build-fuzz sqlscript
fuzz_found=$(mktemp -d /tmp/kasa-fuzz.XXXXXX)
ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp build-fuzz/fuzz/fuzz_sqlscript -runs=2000 -max_len=4096 \
    "$fuzz_found" fuzz/corpus/sqlscript >build-fuzz/fuzz_sqlscript.log 2>&1 ||
    { cat build-fuzz/fuzz_sqlscript.log; exit 1; }
rm -rf "$fuzz_found"

trap 'kasa_mariadb_stop; kasa_postgresql_stop' EXIT
kasa_mariadb_start "$(mktemp -d /tmp/kasa-mariadb.XXXXXX)"
kasa_postgresql_start "$(mktemp -d /tmp/kasa-postgresql.XXXXXX)"

# The sanitizers' settings come with each test (cmake/Kasa.cmake), as they do for ctest run by hand.
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
