#!/bin/bash
# The long kill trial: the counter is killed KASA_KILL_TRIALS times (default 40) at random moments while it
# fiscalises sales (three for each kill) on the fake Datecs printer and on the fake HCP printer, on SQLite and on a
# private MariaDB, started again each time; every sale must end printed once, on Datecs with the number of its own
# receipt, on HCP (which gives no numbers, the operator answering from its journal) alone on its receipt. Uses the
# tests that ./test.sh builds in build-test (or KASA_BUILD).
set -eo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/${KASA_BUILD:-build-test}
. scripts/mariadb.sh
trap kasa_mariadb_stop EXIT
kasa_mariadb_start "$(mktemp -d /tmp/kasa-mariadb.XXXXXX)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=5
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen KASA_SOURCE_DIR=$root KASA_KILL_TRIALS=${KASA_KILL_TRIALS:-40}
mkdir -p "$build/testwd/kill-trials"
cd "$build/testwd/kill-trials"
"$build/tests/sale/sale_tests" tst_fiscalrecovery killedAndStartedAgain 2>&1 | grep -E '^(PASS|FAIL|SKIP|Totals)|killed after|Loc:'
