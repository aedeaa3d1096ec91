#!/usr/bin/env bash
# Installs what is missing, checks the formatting of changed C++ files, the names the test files
# define, the folder order of the includes and that every header compiles alone, builds kasa with
# AddressSanitizer and UndefinedBehaviorSanitizer, starts the services the tests need and runs every test.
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
# all the same.
kasa_fresh_build "$build" Ninja clang++
kasa_configure -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DKASA_TESTS=ON -DKASA_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only"
cmake --build "$build" -j"$jobs" 2>&1 | tee "$build/build.log"
warnings=$(grep -c 'warning:' "$build/build.log" || true)
[ "$warnings" -eq 0 ] || echo "$warnings compiler warnings, see $build/build.log"

trap 'kasa_mariadb_stop; kasa_postgresql_stop' EXIT
kasa_mariadb_start "$(mktemp -d /tmp/kasa-mariadb.XXXXXX)"
kasa_postgresql_start "$(mktemp -d /tmp/kasa-postgresql.XXXXXX)"

# Leaks are reported unless Qt allocated the memory itself: the suppressions name Qt's libraries, and only
# the five innermost frames of an allocation are kept, so memory the program allocates from inside Qt's
# event loop is still reported.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=5
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
