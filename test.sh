#!/usr/bin/env bash
# Installs what is missing, builds kasa with AddressSanitizer and UndefinedBehaviorSanitizer,
# starts the services the tests need and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/mariadb.sh

kasa_install "${KASA_PACKAGES[@]}" "${KASA_TEST_PACKAGES[@]}"

export LANG=C.UTF-8
jobs=$(nproc)
build=build-test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKASA_TESTS=ON -DKASA_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$build" -j"$jobs"

trap kasa_mariadb_stop EXIT
kasa_mariadb_start "$(mktemp -d /tmp/kasa-mariadb.XXXXXX)"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
