#!/usr/bin/env bash
# Installs what is missing, builds kasa and starts it on an SQLite database in data/ (the point of sale).
# Arguments are passed to kasa; without a display it runs with --no-gui.
# KASA_FP_PORT names the fiscal printer's serial port; without it a fake Datecs printer is started on a
# pseudo-terminal and ends with kasa. KASA_DATA is the folder of the database and the logs (default data).
# KASA_ADMIN_PASSWORD is the password a new database gives its first user, morvant (default vellido).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/build.sh

kasa_install "${KASA_PACKAGES[@]}"

build=build
kasa_program_tree "$build"
cmake --build "$build" -j"$(nproc)" --target kasa fake_datecs

binary="$PWD/$build/src/app/kasa"
fake="$PWD/$build/tools/fake_datecs"
mkdir -p "${KASA_DATA:-data}"
data=$(cd "${KASA_DATA:-data}" && pwd)
database=$data/kasa.sqlite

# A database that a cut-short first start left without table "object" or without rows in it.
half_made() {
    local tables rows
    tables=$(sqlite3 -cmd '.timeout 5000' "$1" "select count(*) from sqlite_master where type='table' and name='object'") ||
        return 1
    [ "$tables" = 0 ] && return 0
    rows=$(sqlite3 -cmd '.timeout 5000' "$1" 'select count(*) from object') || return 1
    [ "$rows" = 0 ]
}

if [ -f "$database" ] && half_made "$database"; then
    echo "Removing the half-made $database"
    # With its write-ahead log: a log left beside a new file would be read into it.
    rm -f "$database" "$database-wal" "$database-shm"
fi
args=(--db-type QSQLITE --db-name "$database")
# Without a display only the rows that need none are loaded.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [[ " $* " == *" --no-gui "* ]]; then
    [[ " $* " == *" --no-gui "* ]] || args+=(--no-gui)
    args+=(--active 2)
fi
# A fresh database is built here from the SQLite schema, the point-of-sale scenario and a sample catalogue;
# a failed build leaves no file behind. The scenario asks the password of its first user, morvant, who
# administers the installation: here it is KASA_ADMIN_PASSWORD (default vellido), stored only as its digest.
if [ ! -f "$database" ]; then
    echo "Building $database: point of sale with a sample catalogue"
    password=${KASA_ADMIN_PASSWORD:-vellido}
    digest=$(printf %s "$password" | md5sum | cut -c1-32)
    scenario=$(cat resources/sql/pos-sqlite.sql)
    scenario=${scenario//"md5('{{*Lozinka korisnika morvant}}')"/"'$digest'"}
    if ! { echo 'BEGIN;'; cat resources/sql/QSQLITE.sql; printf '%s\n' "$scenario"; cat resources/sql/pos-sqlite-items.sql
        echo 'COMMIT;'; } | sqlite3 -bail "$database"; then
        rm -f "$database" "$database-wal" "$database-shm"
        echo "The database could not be built" >&2
        exit 1
    fi
fi

# The fiscal printer's port goes into the address row of the port object at every start: KASA_FP_PORT, or the
# pseudo-terminal of a fake printer started here. A database without that object has no fiscal printer.
fake_pid=
printers=$(sqlite3 -cmd '.timeout 5000' "$database" "select count(*) from object where path='/fp-port'")
if [ "$printers" != 0 ]; then
    port=${KASA_FP_PORT:-}
    if [ -z "$port" ]; then
        # Its fiscal journal is kept beside the database, so receipt numbers go on across starts.
        coproc FAKE_PRINTER { exec "$fake" 115200 0 "$data/fake-fp-journal"; }
        fake_pid=$FAKE_PRINTER_PID
        if ! read -r -t 30 port <&"${FAKE_PRINTER[0]}" || [ -z "$port" ]; then
            kill "$fake_pid" 2>/dev/null || true
            echo "The fake fiscal printer did not start" >&2
            exit 1
        fi
        echo "Fake Datecs fiscal printer on $port (set KASA_FP_PORT to use a real printer)"
    fi
    quote="'"
    sqlite3 -bail -cmd '.timeout 5000' "$database" "update object_property set value = '${port//$quote/$quote$quote}'
        where name = 'address' and object_id in (select id from object where path = '/fp-port')"
fi
cd "$data"
[ -n "$fake_pid" ] || exec "$binary" "${args[@]}" "$@"

# kasa runs as a child so that the fake printer can be stopped when it ends; a signal to this script is passed on.
trap 'kill "$fake_pid" 2>/dev/null || true; wait "$fake_pid" 2>/dev/null || true' EXIT
"$binary" "${args[@]}" "$@" <&0 &
kasa_pid=$!
trap 'kill -TERM "$kasa_pid" 2>/dev/null || true' INT TERM HUP
while :; do
    status=0
    wait "$kasa_pid" || status=$?
    # A trapped signal ends the wait before kasa has ended.
    kill -0 "$kasa_pid" 2>/dev/null || break
done
# kasa may have ended just after an interrupted wait: its own status is then still to be had.
last=0
wait "$kasa_pid" 2>/dev/null || last=$?
[ "$last" = 127 ] || status=$last
exit "$status"
