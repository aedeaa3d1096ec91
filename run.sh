#!/usr/bin/env bash
# Installs what is missing, builds kasa and starts it on an SQLite database in data/ (the point of sale).
# Arguments are passed to kasa; without a display it runs with --no-gui.
# KASA_SCENARIO chooses another installation (README, Installations): the SQLite ones get a file of their own in
# the data folder, the MySQL ones a database on a private MariaDB server that lives in the data folder and runs
# while kasa runs (KASA_DB_PASSWORD, default vellido, is the password of the program's database user).
# KASA_FP_PORT names the fiscal printer's serial port; without it a fake Datecs printer is started on a
# pseudo-terminal and ends with kasa. KASA_DATA is the folder of the database and the logs (default data).
# KASA_ADMIN_PASSWORD is the password a new database gives its first user, morvant (default vellido).
# KASA_EBDS_PORT and KASA_MDB_PORT name the serial ports of the cash recycler's note recycler and coin changer
# (installation automat_karata); without one a fake device is started for it on a pseudo-terminal, keeping its
# note or coin counts beside the database, and ends with kasa.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/build.sh

scenario=${KASA_SCENARIO:-pos-sqlite}
case "$scenario" in
pos | collector | alpr | parking | automat_karata) dialect=mysql ;;
pos-sqlite | sqlite | web2sms | tracktrace) dialect=sqlite ;;
*)
    echo "No installation \"$scenario\": KASA_SCENARIO is one of pos-sqlite, sqlite, web2sms, tracktrace," \
        "pos, collector, alpr, parking, automat_karata" >&2
    exit 1
    ;;
esac

kasa_install "${KASA_PACKAGES[@]}"
[ "$dialect" = sqlite ] || kasa_install mariadb-server mariadb-client python3

build=build
kasa_program_tree "$build"
cmake --build "$build" -j"$(nproc)" --target kasa fake_datecs
[ "$scenario" != automat_karata ] || cmake --build "$build" -j"$(nproc)" --target fake_ebds fake_mdb

binary="$PWD/$build/src/app/kasa"
fake="$PWD/$build/tools/fake_datecs"
mkdir -p "${KASA_DATA:-data}"
data=$(cd "${KASA_DATA:-data}" && pwd)
# The shop keeps the file name it always had.
if [ "$scenario" = pos-sqlite ]; then
    database=$data/kasa.sqlite
else
    database=$data/$scenario.sqlite
fi

# A database that a cut-short first start left without table "object" or without rows in it.
half_made() {
    local tables rows
    tables=$(sqlite3 -cmd '.timeout 5000' "$1" "select count(*) from sqlite_master where type='table' and name='object'") ||
        return 1
    [ "$tables" = 0 ] && return 0
    rows=$(sqlite3 -cmd '.timeout 5000' "$1" 'select count(*) from object') || return 1
    [ "$rows" = 0 ]
}

if [ "$dialect" = sqlite ] && [ -f "$database" ] && half_made "$database"; then
    echo "Removing the half-made $database"
    # With its write-ahead log: a log left beside a new file would be read into it.
    rm -f "$database" "$database-wal" "$database-shm"
fi
# The statements of the installation's database, on its own engine.
run_sql() {
    if [ "$dialect" = sqlite ]; then
        sqlite3 -bail -cmd '.timeout 5000' "$database" "$@"
    else
        mariadb --no-defaults -uroot -N -B "$db_name" -e "$@"
    fi
}

mariadb_pid=
if [ "$dialect" = mysql ]; then
    # One server for all MySQL installations, in the data folder, on a socket only.
    server=$data/mariadb
    mkdir -p "$server"
    export MYSQL_UNIX_PORT=$server/mysqld.sock
    if [ ! -d "$server/data" ]; then
        mariadb-install-db --no-defaults --datadir="$server/data" --user=root \
            --auth-root-authentication-method=normal >"$server/install.log" 2>&1 || {
            cat "$server/install.log" >&2
            exit 1
        }
    fi
    mariadbd --no-defaults --datadir="$server/data" --socket="$MYSQL_UNIX_PORT" --skip-networking --user=root \
        --log-error="$server/error.log" --pid-file="$server/mysqld.pid" &
    mariadb_pid=$!
    trap 'kill "$mariadb_pid" 2>/dev/null || true; wait "$mariadb_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 1 150); do
        mariadb --no-defaults -uroot -e 'select 1' >/dev/null 2>&1 && break
        sleep 0.2
    done
    mariadb --no-defaults -uroot -e 'select 1' >/dev/null || {
        tail -n 20 "$server/error.log" >&2
        exit 1
    }
    db_name=kasa_${scenario//-/_}
    export KASA_DB_USERNAME=morvant
    export KASA_DB_PASSWORD=${KASA_DB_PASSWORD:-vellido}
    quote="'"
    if [ -z "$(mariadb --no-defaults -uroot -N -B -e "show databases like '$db_name'")" ]; then
        echo "Building the database $db_name on the MariaDB server in $server: installation $scenario"
        # A failed build leaves no database behind.
        if ! { echo "CREATE DATABASE $db_name DEFAULT CHARACTER SET utf8 COLLATE utf8_general_ci; USE $db_name;"
            cat resources/sql/QMYSQL.sql
            python3 scripts/answer_placeholders.py "resources/sql/$scenario.sql"; } | mariadb --no-defaults -uroot; then
            mariadb --no-defaults -uroot -e "DROP DATABASE IF EXISTS $db_name"
            echo "The database could not be built" >&2
            exit 1
        fi
    fi
    # The program's own user, with the password of this start.
    mariadb --no-defaults -uroot -e "CREATE USER IF NOT EXISTS 'morvant'@'localhost';
        ALTER USER 'morvant'@'localhost' IDENTIFIED BY '${KASA_DB_PASSWORD//$quote/$quote$quote}';
        GRANT ALL PRIVILEGES ON $db_name.* TO 'morvant'@'localhost'"
    args=(--db-type QMYSQL --db-host localhost --db-name "$db_name")
else
    args=(--db-type QSQLITE --db-name "$database")
fi
# Without a display only the rows that need none are loaded.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [[ " $* " == *" --no-gui "* ]]; then
    [[ " $* " == *" --no-gui "* ]] || args+=(--no-gui)
    args+=(--active 2)
fi
# A fresh database is built here from the SQLite schema, the point-of-sale scenario and a sample catalogue;
# a failed build leaves no file behind. The scenario asks the password of its first user, morvant, who
# administers the installation: here it is KASA_ADMIN_PASSWORD (default vellido), stored only as its digest.
# Another SQLite installation is built the same way, without the catalogue, its questions answered with their
# proposals.
if [ "$dialect" = sqlite ] && [ "$scenario" = pos-sqlite ] && [ ! -f "$database" ]; then
    echo "Building $database: point of sale with a sample catalogue"
    if ! kasa_shop_database "$database"; then
        echo "The database could not be built" >&2
        exit 1
    fi
elif [ "$dialect" = sqlite ] && [ ! -f "$database" ]; then
    echo "Building $database: installation $scenario"
    kasa_install python3
    if ! { echo 'BEGIN;'; cat resources/sql/QSQLITE.sql; python3 scripts/answer_placeholders.py "resources/sql/$scenario.sql"
        echo 'COMMIT;'; } | sqlite3 -bail "$database"; then
        rm -f "$database" "$database-wal" "$database-shm"
        echo "The database could not be built" >&2
        exit 1
    fi
fi

# The fiscal printer's port goes into the address row of the port object at every start: KASA_FP_PORT, or the
# pseudo-terminal of a fake printer started here. A database without that object has no fiscal printer.
fake_pid=
printers=$(run_sql "select count(*) from object where path='/fp-port'")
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
    run_sql "update object_property set value = '${port//$quote/$quote$quote}'
        where name = 'address' and object_id in (select id from object where path = '/fp-port')"
fi
# The cash recycler's devices: each port's address row gets KASA_EBDS_PORT or KASA_MDB_PORT, or the
# pseudo-terminal of a fake device started here, at every start. Their pids join the fake printer's, to be
# stopped with it.
for device in ebds mdb; do
    [ "$(run_sql "select count(*) from object where path='/serial-$device'")" != 0 ] || continue
    variable=KASA_${device^^}_PORT
    port=${!variable:-}
    if [ -z "$port" ]; then
        out=$data/fake-$device.out
        rm -f "$out"
        "$PWD/$build/tools/fake_$device" "$data/fake-$device-counts" >"$out" &
        fake_pid="$fake_pid $!"
        for _ in $(seq 1 150); do
            port=$(head -n 1 "$out" 2>/dev/null || true)
            [ -z "$port" ] || break
            sleep 0.2
        done
        if [ -z "$port" ]; then
            kill $fake_pid 2>/dev/null || true
            echo "The fake $device device did not start" >&2
            exit 1
        fi
        echo "Fake ${device^^} device on $port (set $variable to use a real one)"
    fi
    quote="'"
    run_sql "update object_property set value = '${port//$quote/$quote$quote}'
        where name = 'address' and object_id in (select id from object where path = '/serial-$device')"
done
cd "$data"
[ -n "$fake_pid$mariadb_pid" ] || exec "$binary" "${args[@]}" "$@"

# kasa runs as a child so that the fake printer and the database server can be stopped when it ends; a signal
# to this script is passed on.
stop_helpers() {
    local pid
    for pid in $fake_pid $mariadb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_helpers EXIT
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
