#!/usr/bin/env bash
# Installs what is missing, builds kasa and starts it on an SQLite database in data/ (the point of sale).
# Arguments are passed to kasa; without a display it runs with --no-gui.
# KASA_SCENARIO chooses another installation (README, Installations): the SQLite ones get a file of their own in
# the data folder, the MySQL ones a database on a private MariaDB server that lives in the data folder and runs
# while kasa runs (KASA_DB_PASSWORD, default vellido, is the password of the program's database user).
# KASA_FP_PORT names the fiscal printer's serial port; without it a fake printer of its class (Datecs, Tremol,
# Quorion, Epson TM-T81F or HCP) is started on a pseudo-terminal and ends with kasa. KASA_DATA is the folder of the database and the logs (default data).
# KASA_ADMIN_PASSWORD is the password a new database gives its first user, morvant (default vellido).
# KASA_RS485_PORT names the serial port of the parking lanes' controllers; without it fake lane controllers are
# started on a pseudo-terminal and end with kasa: their entry printer's tickets go to fake-tickets in KASA_DATA,
# and "car !B" written to fake-lanes.in there brings a car to the entry (README, Installations).
# KASA_CARD_PORT names the serial port of the access-control client's card reader (of the bus-station gates'
# readers); without it a fake reader on a pseudo-terminal presents the sample card and an unknown one in turn (a
# card at the entrance gate). KASA_SCANNER names the bus-station gates' barcode scanner device. KASA_ACCESS_CENTER (host:port) names its
# access-control centre; without it a fake centre on 127.0.0.1 serves the subjects of the installation's database.
# KASA_EBDS_PORT and KASA_MDB_PORT name the serial ports of the cash recycler's note recycler and coin changer
# (installation automat_karata); without one a fake device is started for it on a pseudo-terminal, keeping its
# note or coin counts beside the database, and ends with kasa.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/build.sh

scenario=${KASA_SCENARIO:-pos-sqlite}
case "$scenario" in
pos | collector | alpr | parking | kontrola_pristupa | automat_karata) dialect=mysql ;;
pos-podgorica | pos-niksic | pos-cetinje | pos-bar | pos-budva | pos-kotor | pos-bijelo-polje) dialect=mysql ;;
pos-sqlite | sqlite | web2sms | tracktrace | zelvo_ocr | none) dialect=sqlite ;;
*)
    echo "No installation \"$scenario\": KASA_SCENARIO is one of pos-sqlite, sqlite, web2sms, tracktrace, zelvo_ocr," \
        "none, pos, collector, alpr, parking, kontrola_pristupa, automat_karata, pos-podgorica, pos-niksic," \
        "pos-cetinje, pos-bar, pos-budva, pos-kotor, pos-bijelo-polje" >&2
    exit 1
    ;;
esac

# Several starts at once share the packages and the build tree: one installs and builds while the others wait
# (on a lock of this script), then find nothing left to do.
exec {setup_lock}<"./${0##*/}"
flock "$setup_lock"
kasa_install "${KASA_PACKAGES[@]}"
[ "$dialect" = sqlite ] || kasa_install mariadb-server mariadb-client python3

build=build
kasa_program_tree "$build"
cmake --build "$build" -j"$(nproc)" --target kasa fake_datecs fake_tremol fake_quorion fake_epson fake_hcp fake_lanes \
    fake_card_reader fake_access_center
[ "$scenario" != automat_karata ] || cmake --build "$build" -j"$(nproc)" --target fake_ebds fake_mdb
exec {setup_lock}<&-

binary="$PWD/$build/src/app/kasa"
fake="$PWD/$build/tools/fake_datecs"
lanes="$PWD/$build/tools/fake_lanes"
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

# The empty installation has no objects by design.
if [ "$dialect" = sqlite ] && [ "$scenario" != none ] && [ -f "$database" ] && half_made "$database"; then
    echo "Removing the half-made $database"
    # With its write-ahead log: a log left beside a new file would be read into it.
    rm -f "$database" "$database-wal" "$database-shm"
fi
# The file holds the users' password digests: it is this account's only, also when an older start made it
# readable by others (its write-ahead log and shared-memory files take the file's mode when they are made).
if [ "$dialect" = sqlite ]; then
    for file in "$database" "$database-wal" "$database-shm"; do
        [ ! -e "$file" ] || chmod 600 "$file"
    done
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
    # One server for all MySQL installations, in the data folder, on a socket only. Its folder is this
    # account's only, so no other local account reaches its files or its socket; its root logs in only as the
    # system's root (no password to know). Its temporary files go to a folder of its own: servers of other data
    # folders started at the same time would clash in a shared one.
    server=$data/mariadb
    mkdir -p "$server/tmp"
    chmod 700 "$server" "$server/tmp"
    export MYSQL_UNIX_PORT=$server/mysqld.sock
    if [ ! -d "$server/data" ]; then
        mariadb-install-db --no-defaults --datadir="$server/data" --user=root --tmpdir="$server/tmp" \
            --auth-root-authentication-method=socket >"$server/install.log" 2>&1 || {
            cat "$server/install.log" >&2
            exit 1
        }
    fi
    mariadbd --no-defaults --datadir="$server/data" --socket="$MYSQL_UNIX_PORT" --skip-networking --user=root \
        --tmpdir="$server/tmp" --log-error="$server/error.log" --pid-file="$server/mysqld.pid" &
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
    # The program's own user, with the password of this start: on standard input, never on a command line that
    # every local account can list. kasa reads it from the environment.
    backslash='\'
    password=${KASA_DB_PASSWORD//$backslash/$backslash$backslash}
    printf '%s\n' "CREATE USER IF NOT EXISTS 'morvant'@'localhost';" \
        "ALTER USER 'morvant'@'localhost' IDENTIFIED BY '${password//$quote/$quote$quote}';" \
        "GRANT ALL PRIVILEGES ON $db_name.* TO 'morvant'@'localhost';" | mariadb --no-defaults -uroot
    unset password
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
    # Made readable by this account only, as the shop's file.
    if ! { echo 'BEGIN;'; cat resources/sql/QSQLITE.sql; python3 scripts/answer_placeholders.py "resources/sql/$scenario.sql"
        echo 'COMMIT;'; } | (umask 077 && sqlite3 -bail "$database"); then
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
    # The fake of the printer's class, at the speed of its port; a class without one keeps the port's address.
    printer_class=$(run_sql "select class from object where path='/fp'")
    speed=$(run_sql "select p.value from object_property p join object o on o.id = p.object_id
        where o.path = '/fp-port' and p.name = 'baudRate'")
    fake_printer=("$fake" "${speed:-115200}" 0 "$data/fake-fp-journal")
    fake_kind=Datecs
    case "$printer_class" in
    Datecs | FP550 | FP700 | FP1000) ;;
    Tremol*) fake_printer=("$PWD/$build/tools/fake_tremol" "${speed:-115200}") fake_kind=Tremol ;;
    QUORION | QPrintFM | CR21) fake_printer=("$PWD/$build/tools/fake_quorion" "${speed:-57600}") fake_kind=Quorion ;;
    EpsonTMT81F) fake_printer=("$PWD/$build/tools/fake_epson" "${speed:-115200}") fake_kind="Epson TM-T81F" ;;
    HCPBest) fake_printer=("$PWD/$build/tools/fake_hcp" "${speed:-115200}") fake_kind=HCP ;;
    *) fake_printer=() ;;
    esac
    if [ -z "$port" ] && [ ${#fake_printer[@]} = 0 ]; then
        echo "No fake printer for the fiscal printer class $printer_class: it shows as not connected" \
            "(set KASA_FP_PORT to use a real printer)"
    elif [ -z "$port" ]; then
        # A Datecs printer's fiscal journal is kept beside the database, so receipt numbers go on across starts.
        coproc FAKE_PRINTER { exec "${fake_printer[@]}"; }
        fake_pid=$FAKE_PRINTER_PID
        if ! read -r -t 30 port <&"${FAKE_PRINTER[0]}" || [ -z "$port" ]; then
            kill "$fake_pid" 2>/dev/null || true
            echo "The fake fiscal printer did not start" >&2
            exit 1
        fi
        echo "Fake $fake_kind fiscal printer on $port (set KASA_FP_PORT to use a real printer)"
    fi
    quote="'"
    [ -z "$port" ] || run_sql "update object_property set value = '${port//$quote/$quote$quote}'
        where name = 'address' and object_id in (select id from object where path = '/fp-port')"
fi
# The first line a fake started in the background writes to the file (the path or port it serves at), once it is
# there; empty when the fake ends or says nothing within 30 s.
first_line() {
    for _ in $(seq 1 150); do
        [ -s "$1" ] || ! kill -0 "$2" 2>/dev/null && break
        sleep 0.2
    done
    head -n 1 "$1" 2>/dev/null || true
}
# The same for the port of the parking lanes' controllers, with KASA_RS485_PORT or fake lane controllers.
lanes_pid=
if [ "$(run_sql "select count(*) from object where path='/plc-port'")" != 0 ]; then
    port=${KASA_RS485_PORT:-}
    if [ -z "$port" ]; then
        # Their first line is the path; they take commands from the named pipe.
        [ -p "$data/fake-lanes.in" ] || { rm -f "$data/fake-lanes.in"; mkfifo "$data/fake-lanes.in"; }
        rm -f "$data/fake-lanes.out"
        "$lanes" "$data/fake-tickets" "$data/fake-lanes.in" </dev/null >"$data/fake-lanes.out" &
        lanes_pid=$!
        port=$(first_line "$data/fake-lanes.out" "$lanes_pid")
        if [ -z "$port" ]; then
            kill "$lanes_pid" 2>/dev/null || true
            kill "$fake_pid" 2>/dev/null || true
            echo "The fake lane controllers did not start" >&2
            exit 1
        fi
        echo "Fake parking lane controllers on $port (set KASA_RS485_PORT to use the real line)"
    fi
    quote="'"
    run_sql "update object_property set value = '${port//$quote/$quote$quote}'
        where name = 'address' and object_id in (select id from object where path = '/plc-port')"
fi

# The access-control client's card reader port and centre go into their rows at every start as well: the named
# ones, or a fake reader on a pseudo-terminal and a fake centre on loopback started here, each printing where it
# is on its first line (kept in the data folder, its log beside it). Each runs in a session of its own, so that a
# signal to the whole group (Ctrl-C, timeout) ends kasa first: the fakes are stopped after it.
reader_pid=
center_pid=
quote="'"
start_fake() {
    local out=$1
    shift
    : >"$out"
    setsid "$@" >"$out" 2>"${out%.out}.log" &
    started_pid=$!
    first_line=$(first_line "$out" "$started_pid")
}
# The access-control client's reader is at address 1 of its line; the bus-station gates' entrance reader at 2.
reader_line=/rfid-port
fake_cards=(1 5A1122335A 1234567808)
if [ "$scenario" = zelvo_ocr ]; then
    reader_line=/port
    fake_cards=(2 5A1122335A)
    if [ -n "${KASA_SCANNER:-}" ]; then
        run_sql "update object_property set value = '${KASA_SCANNER//$quote/$quote$quote}'
            where name = 'address' and object_id in (select id from object where path = '/barcode')"
    fi
fi
readers=$(run_sql "select count(*) from object where path='$reader_line'")
if [ "$readers" != 0 ]; then
    port=${KASA_CARD_PORT:-}
    if [ -z "$port" ]; then
        start_fake "$data/fake-card-reader.out" "$PWD/$build/tools/fake_card_reader" 10000 "${fake_cards[@]}"
        reader_pid=$started_pid
        port=$first_line
        if [ -z "$port" ]; then
            kill "$reader_pid" 2>/dev/null || true
            echo "The fake card reader did not start" >&2
            exit 1
        fi
        echo "Fake card reader on $port: ${fake_cards[*]:1}, one every 10 s (set KASA_CARD_PORT to use a real reader)"
    fi
    run_sql "update object_property set value = '${port//$quote/$quote$quote}'
        where name = 'address' and object_id in (select id from object where path = '$reader_line')"
fi
centers=$(run_sql "select count(*) from object where path='/ac' and class='AccessClient'")
if [ "$centers" != 0 ]; then
    center=${KASA_ACCESS_CENTER:-}
    if [ -z "$center" ]; then
        # The fake centre knows the subjects of this database, so that a card's owner is found.
        mariadb --no-defaults -uroot -N -B -r "$db_name" -e "select coalesce(json_arrayagg(json_object('id', id,
            'type', type, 'name', name, 'code', code)), '[]') from subject" >"$data/fake-ac-subjects.json"
        start_fake "$data/fake-access-center.out" "$PWD/$build/tools/fake_access_center" 0 \
            "$data/fake-ac-subjects.json"
        center_pid=$started_pid
        if [ -z "$first_line" ]; then
            kill "$center_pid" 2>/dev/null || true
            echo "The fake access-control centre did not start" >&2
            exit 1
        fi
        center=127.0.0.1:$first_line
        echo "Fake access-control centre on $center (set KASA_ACCESS_CENTER to use a real one)"
    fi
    center_host=${center%:*}
    center_port=${center##*:}
    run_sql "update object_property set value = '${center_host//$quote/$quote$quote}'
        where name = 'host' and object_id in (select id from object where path = '/ac')"
    run_sql "update object_property set value = '${center_port//$quote/$quote$quote}'
        where name = 'port' and object_id in (select id from object where path = '/ac')"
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
        # Each takes what a customer puts in from a named pipe: echo 'note 20' > data/fake-ebds.in,
        # echo 'coin 0.5' > data/fake-mdb.in
        commands=$data/fake-$device.in
        [ -p "$commands" ] || { rm -f "$commands"; mkfifo "$commands"; }
        "$PWD/$build/tools/fake_$device" "$data/fake-$device-counts" "$commands" </dev/null >"$out" &
        device_pid=$!
        fake_pid="$fake_pid $device_pid"
        port=$(first_line "$out" "$device_pid")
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
[ -n "$fake_pid$mariadb_pid$lanes_pid$reader_pid$center_pid" ] || exec "$binary" "${args[@]}" "$@"

# kasa runs as a child so that the fake printer and the database server can be stopped when it ends; a signal
# to this script is passed on.
stop_helpers() {
    local pid
    for pid in $fake_pid $lanes_pid $reader_pid $center_pid $mariadb_pid; do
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
