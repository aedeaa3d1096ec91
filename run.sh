#!/usr/bin/env bash
# Installs what is missing, builds kasa and starts it on an SQLite database in data/.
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
    rm -f "$database"
fi
args=(--db-type QSQLITE --db-name "$PWD/$database")
gui=1
# Without a display only the rows that need none are loaded.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [[ " $* " == *" --no-gui "* ]]; then
    [[ " $* " == *" --no-gui "* ]] || args+=(--no-gui)
    args+=(--active 2)
    gui=
fi
cd data
# The first start builds the database: kasa creates the schema and asks for the kind of installation,
# "sqlite" (the file-database scenario). Without windows the answer is given here.
if [ ! -f "../$database" ]; then
    if [ -n "$gui" ]; then
        echo "First start: kasa builds $database; answer \"sqlite\" when it asks for the kind of installation."
    else
        exec "../$binary" "${args[@]}" "$@" <<<sqlite
    fi
fi
exec "../$binary" "${args[@]}" "$@"
