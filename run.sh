#!/usr/bin/env bash
# Installs what is missing, builds kasa and starts it on an SQLite database in data/ (the point of sale).
# Arguments are passed to kasa; without a display it runs with --no-gui.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/build.sh

kasa_install "${KASA_PACKAGES[@]}"

build=build
kasa_configure -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASA_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target kasa

binary="$build/src/app/kasa"
database=data/kasa.sqlite

# A database that a cut-short first start left without table "object" or without rows in it.
half_made() {
    local tables rows
    tables=$(sqlite3 -cmd '.timeout 5000' "$1" "select count(*) from sqlite_master where type='table' and name='object'") ||
        return 1
    [ "$tables" = 0 ] && return 0
    rows=$(sqlite3 -cmd '.timeout 5000' "$1" 'select count(*) from object') || return 1
    [ "$rows" = 0 ]
}

mkdir -p data
if [ -f "$database" ] && half_made "$database"; then
    echo "Removing the half-made $database"
    # With its write-ahead log: a log left beside a new file would be read into it.
    rm -f "$database" "$database-wal" "$database-shm"
fi
args=(--db-type QSQLITE --db-name "$PWD/$database")
# Without a display only the rows that need none are loaded.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [[ " $* " == *" --no-gui "* ]]; then
    [[ " $* " == *" --no-gui "* ]] || args+=(--no-gui)
    args+=(--active 2)
fi
# A fresh database is built here from the SQLite schema, the point-of-sale scenario and a sample catalogue;
# a failed build leaves no file behind.
if [ ! -f "$database" ]; then
    echo "Building $database: point of sale with a sample catalogue"
    if ! { echo 'BEGIN;'; cat resources/sql/QSQLITE.sql resources/sql/pos-sqlite.sql resources/sql/pos-sqlite-items.sql
        echo 'COMMIT;'; } | sqlite3 -bail "$database"; then
        rm -f "$database" "$database-wal" "$database-shm"
        echo "The database could not be built" >&2
        exit 1
    fi
fi
cd data
exec "../$binary" "${args[@]}" "$@"
