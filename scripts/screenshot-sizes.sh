#!/usr/bin/env bash
# The sales screen on the small screens it must fit, as a till shows it: kasa on a fresh ./run.sh database with the
# fake Datecs printer, under Xvfb at 1024x768 and 1366x768, without a window manager (the window must take the
# screen itself) and with one (openbox maximises it). In each, 5*105 and 3*101 (9.90) are sold from the keyboard
# and paid with 50.00 in cash from the payments tab (F12 to the tab, the amount, Enter), so the change reads 40.10;
# a picture of the screen is saved as sizes-<size>-<nowm|wm>.png. Then, back on the basket, a quantity of 1000000 the
# printer refuses and an entry of 2,000 characters are typed (pictures -refused and -long): the window keeps its size. Fails
# when the window does not fill the screen or the sale or the payment did not arrive; lists the ERROR lines.
# Then the parking pay desk and the cash point (installations parking and automat_karata) on a private MariaDB server
# with the fakes of their devices: their window takes the screen in the same four ways (sizes-<installation>-...).
# Usage: scripts/screenshot-sizes.sh [build folder] [picture folder]   (defaults build-test and <build>/screenshots)
# Needs Xvfb, xdotool, openbox, x11-utils (xprop), imagemagick (import) and sqlite3; ./test.sh installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build.sh
source scripts/processes.sh
build=$(cd "${1:-build-test}" && pwd)
out=${2:-$build/screenshots}
kasa=$build/src/app/kasa
fake=$build/tools/fake_datecs
for tool in Xvfb xdotool openbox xprop import sqlite3; do
    command -v "$tool" >/dev/null || { echo "screenshot-sizes: $tool is missing" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'stop_all; rm -rf "$work"' EXIT


fail() {
    echo "screenshot-sizes: $run: $1" >&2
    [ -z "${DISPLAY:-}" ] || import -window root "$out/sizes-$run.png" 2>/dev/null || true
    tail -n 30 "$dir/kasa.out" >&2 || true
    exit 1
}

# A display of its own of that size, whichever number is free, with openbox for "wm".
open_display() {
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "${1}x24" 3>"$dir/display" 2>"$dir/xvfb.log" &
    pids+=($!)
    within 30 test -s "$dir/display" || fail "Xvfb did not start"
    export DISPLAY=:$(head -n 1 "$dir/display")
    if [ "$2" = wm ]; then
        openbox --sm-disable >"$dir/openbox.log" 2>&1 &
        pids+=($!)
        within 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
            fail "openbox did not start"
    fi
}

# The fake started by the rest of the arguments, kept until the run ends; its first line (its port) in $1.
start_fake() {
    local name=$1 line
    shift
    "$@" >"$dir/$name.out" 2>"$dir/$name.log" </dev/null &
    pids+=($!)
    within 30 test -s "$dir/$name.out" || fail "the fake $name did not start"
    line=$(head -n 1 "$dir/$name.out")
    printf -v "$name" %s "$line"
}

shoot() {
    local size=$1 wm=$2 width=${1%x*} height=${1#*x}
    run=$size-$wm
    dir=$work/$run
    mkdir -p "$dir"
    kasa_shop_database "$dir/kasa.sqlite"
    query() { sqlite3 -cmd '.timeout 5000' "$dir/kasa.sqlite" "$1" 2>/dev/null || true; }

    open_display "$size" "$wm"

    local window=
    start_till "$dir"

    # The window fills the screen: by itself without a window manager, maximised with one.
    fills() {
        local geometry
        geometry=$(xdotool getwindowgeometry --shell "$window")
        eval "$geometry"
        [ "$WIDTH" = "$width" ] && { [ "$wm" = wm ] || [ "$HEIGHT" = "$height" ]; }
    }
    within 30 fills || fail "the window is $(xdotool getwindowgeometry "$window" | tail -n 1), not the ${size} screen"

    xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowactivate --sync "$window"
    sleep 1
    xdotool type --delay 40 '5*105'
    xdotool key Return
    xdotool type --delay 40 '3*101'
    xdotool key Return
    # The sample stock came in on a finished document: only the lines of the open sale count.
    lines() { [ "$(query "select count(*) from document_item where document_id in (select id from document where status = 'open')")" -ge 2 ]; }
    within 30 lines || fail "the two lines did not reach the sale"
    # The payments tab opened without F8: Enter adds the amount all the same.
    xdotool key F12
    sleep 0.5
    xdotool type --delay 40 '50'
    xdotool key Return
    paid() { [ "$(query "select count(*) from payment where received = 50")" -ge 1 ]; }
    within 30 paid || fail "the payment of 50.00 was not added"
    sleep 1
    import -window root "$out/sizes-$run.png"
    # Long messages keep to their line: a quantity the printer refuses, then a whole line of text taken for a
    # barcode (last: its barcode window then opens over the screen). The window keeps the screen's size after each.
    xdotool key shift+F12
    sleep 0.5
    xdotool type --delay 40 '1000000*101'
    xdotool key Return
    within 30 grep -q "je van granica fiskalnog stampaca" "$dir/kasa.out" || fail "the quantity was not refused"
    sleep 1
    within 10 fills || fail "after the refused quantity the window is $(xdotool getwindowgeometry "$window" | tail -n 1)"
    import -window root "$out/sizes-$run-refused.png"
    xdotool type --delay 2 "$(printf 'x%.0s' $(seq 2000))"
    xdotool key Return
    within 60 grep -q "x\{2000\}; Artikal nije pronadjen" "$dir/kasa.out" || fail "the long entry was not looked up"
    sleep 1
    within 10 fills || fail "after the long entry the window is $(xdotool getwindowgeometry "$window" | tail -n 1)"
    import -window root "$out/sizes-$run-long.png"
    # Listed, not failed on: some come from parts of the start outside the sales screen.
    if grep $'ERROR\t' "$dir/kasa.out" >"$dir/errors.txt"; then
        echo "screenshot-sizes: $run: the start logged ERROR lines:" >&2
        cat "$dir/errors.txt" >&2
    fi
    echo "saved $out/sizes-$run.png"
    stop_all
    unset DISPLAY
}

# The first window of an installation on MySQL, on its own database on the private server as ./run.sh builds it
# (every question answered with its proposal) and with the fakes of its devices: it takes the screen, and stays
# inside it, after the start and a while later (the pay desk refreshes every 5 s). Picture sizes-<name>-<size>-<wm>.
shoot_installation() {
    local scenario=$1 size=$2 wm=$3 width=${2%x*} height=${2#*x}
    run=$scenario-$size-$wm
    dir=$work/$run
    mkdir -p "$dir"
    local db=kasa_fit_${scenario}_${width}_$wm
    { echo "CREATE DATABASE $db DEFAULT CHARACTER SET utf8 COLLATE utf8_general_ci; USE $db;"
        cat resources/sql/QMYSQL.sql
        python3 scripts/answer_placeholders.py "resources/sql/$scenario.sql"; } | mariadb --no-defaults -uroot ||
        fail "the database was not built"
    sql() { mariadb --no-defaults -uroot -N -B "$db" -e "$1"; }
    address() { sql "update object_property set value = '$2' where name = 'address'
        and object_id in (select id from object where path = '$1')"; }
    case "$scenario" in
    parking)
        start_fake printer "$fake" 115200 0 "$dir/fake-fp-journal"
        address /fp-port "$printer"
        start_fake lanes "$build/tools/fake_lanes" "$dir/fake-tickets"
        address /plc-port "$lanes"
        ;;
    automat_karata)
        start_fake notes "$build/tools/fake_ebds"
        address /serial-ebds "$notes"
        start_fake coins "$build/tools/fake_mdb"
        address /serial-mdb "$coins"
        # The host port on one the system picks.
        sql "update object set config = replace(config, 'port=3126', 'port=0') where path = '/server'"
        ;;
    esac
    open_display "$size" "$wm"
    (cd "$dir" && exec "$kasa" --multiple --db-type QMYSQL --db-host localhost --db-name "$db" --db-username root \
        --db-password '') >"$dir/kasa.out" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local window=
    find_window() {
        window=$(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null | head -n 1) && [ -n "$window" ]
    }
    within 120 find_window || fail "the main window did not open"
    # Without a window manager the window takes the screen; with one it is maximised under the title bar (a window
    # taller than the screen is given its own height instead).
    inside() {
        local geometry
        geometry=$(xdotool getwindowgeometry --shell "$window")
        eval "$geometry"
        [ "$WIDTH" = "$width" ] && [ "$HEIGHT" -le "$height" ] && { [ "$wm" = wm ] || [ "$HEIGHT" = "$height" ]; }
    }
    within 60 inside || fail "the window is $(xdotool getwindowgeometry "$window" | tail -n 2 | tr '\n' ' ')"
    sleep 6
    inside || fail "later the window is $(xdotool getwindowgeometry "$window" | tail -n 2 | tr '\n' ' ')"
    import -window root "$out/sizes-$run.png"
    echo "saved $out/sizes-$run.png"
    stop_all
    unset DISPLAY
}

for size in 1024x768 1366x768; do
    for wm in nowm wm; do
        shoot "$size" "$wm"
    done
done
# The MySQL installations on a private server of their own, on a socket only.
if command -v mariadbd >/dev/null && command -v mariadb-install-db >/dev/null; then
    source scripts/mariadb.sh
    dir=$work/mariadb
    kasa_mariadb_start "$dir/server" >"$work/mariadb.log" 2>&1 || { cat "$work/mariadb.log" >&2; exit 1; }
    trap 'stop_all; kasa_mariadb_stop; rm -rf "$work"' EXIT
    for scenario in parking automat_karata; do
        for size in 1024x768 1366x768; do
            for wm in nowm wm; do
                shoot_installation "$scenario" "$size" "$wm"
            done
        done
    done
else
    echo "screenshot-sizes: no MariaDB server: the parking desk and the cash point are not tried" >&2
fi
