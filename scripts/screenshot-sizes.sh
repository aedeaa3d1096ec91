#!/usr/bin/env bash
# The sales screen on the small screens it must fit, as a till shows it: kasa on a fresh ./run.sh database with the
# fake Datecs printer, under Xvfb at 1024x768 and 1366x768, without a window manager (the window must take the
# screen itself) and with one (openbox maximises it). In each, 5*105 and 3*101 (9.90) are sold from the keyboard
# and paid with 50.00 in cash from the payments tab (F12 to the tab, the amount, Enter), so the change reads 40.10;
# a picture of the screen is saved as sizes-<size>-<nowm|wm>.png. Before the sale a quantity of 1000000 the printer
# refuses and an entry of 2,000 characters are typed (pictures -refused and -long): the window keeps its size. Fails
# when the window does not fill the screen or the sale or the payment did not arrive; lists the ERROR lines.
# Usage: scripts/screenshot-sizes.sh [build folder] [picture folder]   (defaults build-test and <build>/screenshots)
# Needs Xvfb, xdotool, openbox, x11-utils (xprop), imagemagick (import) and sqlite3; ./test.sh installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build.sh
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
pids=()
stop_all() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

# Waits up to $1 seconds for the command that follows to succeed.
within() {
    local seconds=$1
    shift
    for _ in $(seq "$((seconds * 4))"); do
        "$@" && return 0
        sleep 0.25
    done
    return 1
}

fail() {
    echo "screenshot-sizes: $run: $1" >&2
    [ -z "${DISPLAY:-}" ] || import -window root "$out/sizes-$run.png" 2>/dev/null || true
    tail -n 30 "$dir/kasa.out" >&2 || true
    exit 1
}

shoot() {
    local size=$1 wm=$2 width=${1%x*} height=${1#*x}
    run=$size-$wm
    dir=$work/$run
    mkdir -p "$dir"
    kasa_shop_database "$dir/kasa.sqlite"
    query() { sqlite3 -cmd '.timeout 5000' "$dir/kasa.sqlite" "$1" 2>/dev/null || true; }

    # A display of its own, whichever number is free.
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" 3>"$dir/display" 2>"$dir/xvfb.log" &
    pids+=($!)
    within 30 test -s "$dir/display" || fail "Xvfb did not start"
    export DISPLAY=:$(head -n 1 "$dir/display")
    if [ "$wm" = wm ]; then
        openbox --sm-disable >"$dir/openbox.log" 2>&1 &
        pids+=($!)
        within 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
            fail "openbox did not start"
    fi

    coproc FAKE { exec "$fake" 115200 0 "$dir/fake-fp-journal"; }
    pids+=("$FAKE_PID")
    local port
    read -r -t 30 port <&"${FAKE[0]}" || fail "the fake printer did not start"
    sqlite3 -bail "$dir/kasa.sqlite" "update object_property set value = '$port' where name = 'address'
        and object_id in (select id from object where path = '/fp-port')"

    (cd "$dir" && exec "$kasa" --multiple --db-type QSQLITE --db-name "$dir/kasa.sqlite") >"$dir/kasa.out" 2>&1 &
    pids+=($!)
    local window=
    find_window() { window=$(xdotool search --onlyvisible --name '^kasa$' 2>/dev/null | head -n 1) && [ -n "$window" ]; }
    within 120 find_window || fail "the main window did not open"
    within 60 grep -q "Otvoren serijski port" "$dir/kasa.out" || fail "the printer's port did not open"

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
    # Long messages keep to their line: a quantity the printer refuses, then a whole line of text taken for a
    # barcode. The window keeps the screen's size after each.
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
    # Listed, not failed on: some come from parts of the start outside the sales screen.
    if grep $'ERROR\t' "$dir/kasa.out" >"$dir/errors.txt"; then
        echo "screenshot-sizes: $run: the start logged ERROR lines:" >&2
        cat "$dir/errors.txt" >&2
    fi
    echo "saved $out/sizes-$run.png"
    stop_all
    unset DISPLAY
}

for size in 1024x768 1366x768; do
    for wm in nowm wm; do
        shoot "$size" "$wm"
    done
done
