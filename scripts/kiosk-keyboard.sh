#!/usr/bin/env bash
# A till without a window manager, worked from the keyboard alone: kasa of the build tree on a fresh run.sh
# database with the fake Datecs printer under Xvfb at 1024x768, no window manager, nothing clicked and no window
# focused from outside. It sells 5*105 and pays with F9 and F10 (one receipt at the printer), then opens every
# window of the menus that a first start offers (Alt and the arrow keys), checks that each opens centred over the
# main window (or at the screen's left edge when wider than it) and closes with Esc, and sells once more, so the
# keyboard came back to the sales screen each time. The pointer stays in a corner of the screen.
# Usage: scripts/kiosk-keyboard.sh [build folder]   (default build-test)
# Needs Xvfb, xdotool, sqlite3; ./test.sh installs them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build.sh
source scripts/processes.sh
build=$(cd "${1:-build-test}" && pwd)
kasa=$build/src/app/kasa
fake=$build/tools/fake_datecs
for tool in Xvfb xdotool sqlite3; do
    command -v "$tool" >/dev/null || { echo "kiosk-keyboard: $tool is missing" >&2; exit 1; }
done
dir=$(mktemp -d)
trap 'stop_all; rm -rf "$dir"' EXIT

fail() {
    echo "kiosk-keyboard: $1" >&2
    tail -n 30 "$dir/kasa.out" >&2 || true
    exit 1
}
query() { sqlite3 -cmd '.timeout 5000' "$dir/kasa.sqlite" "$1" 2>/dev/null || true; }

kasa_shop_database "$dir/kasa.sqlite"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
within 30 test -s "$dir/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$dir/display")
xdotool mousemove 1023 767
start_till "$dir"
main=$window
sleep 2

# The windows on the screen other than the main window, one "title|x|y|width|height" line each.
others() {
    local id
    for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
        [ "$id" = "$main" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$id")"
        echo "$(xdotool getwindowname "$id")|$X|$Y|$WIDTH|$HEIGHT"
    done
}
open_lines() { query "select count(*) from document_item where document_id in (select id from document where status = 'open')"; }

sell() {
    local receipts=$1
    xdotool type --delay 60 '5*105'
    xdotool key Return
    within 30 sh -c "[ \"\$(sqlite3 -cmd '.timeout 5000' '$dir/kasa.sqlite' \"select count(*) from document_item where document_id in (select id from document where status = 'open')\")\" -ge 1 ]" ||
        fail "the line typed did not reach the sale (the keyboard goes nowhere)"
    xdotool key F9
    sleep 1
    xdotool key F10
    within 60 sh -c "[ \"\$(cat '$dir/fake-fp-journal' 2>/dev/null | wc -l)\" -ge $receipts ]" ||
        fail "F9 and F10 printed no receipt"
    within 30 sh -c "[ \"\$(sqlite3 -cmd '.timeout 5000' '$dir/kasa.sqlite' \"select count(*) from document where status = 'ok' and fiscal_id is not null\")\" -ge $receipts ]" ||
        fail "the sale was not completed"
}

sell 1

# menu (from the left, 0 first), entry (1 first), the title of the window it opens.
entries=(
    "0 1 Prijava"
    "0 2 Izmjena zaposlenih u aktivnoj smjeni"
    "0 6 Prijava"
    "1 5 Fiskalni štampač - status"
    "1 6 Elektronski žurnal"
    "2 1 Pregled prodaje za period"
    "2 2 Pretraga dokumenata"
    "2 3 Stanje artikala"
    "2 4 Zalihe Artikala"
    "2 5 Kartica artikla"
    "3 1 Pregled prodaje za period"
    "3 2 Pretraga dokumenata"
    "3 3 Stanje artikala"
    "3 4 Kartica artikla"
)
for entry in "${entries[@]}"; do
    read -r menu item title <<<"$entry"
    xdotool key alt
    sleep 0.3
    for _ in $(seq "$menu"); do xdotool key Right; done
    for _ in $(seq "$item"); do xdotool key Down; done
    xdotool key Return
    within 60 sh -c "$(declare -f others); main=$main; others | grep -q '^$title|'" ||
        fail "menu $menu entry $item did not open \"$title\" (open: $(others | tr '\n' ' '))"
    IFS='|' read -r _ x y width height < <(others | grep "^$title|" | head -n 1)
    # Centred over the 1024x768 main window; a wider window keeps its left edge on the screen.
    want_x=$(( width >= 1024 ? 0 : (1024 - width) / 2 ))
    want_y=$(( height >= 768 ? 0 : (768 - height) / 2 ))
    [ $(( x - want_x )) -le 2 ] && [ $(( want_x - x )) -le 2 ] && [ $(( y - want_y )) -le 2 ] &&
        [ $(( want_y - y )) -le 2 ] || fail "\"$title\" opened at $x,$y, not centred at $want_x,$want_y"
    xdotool key Escape
    within 30 sh -c "$(declare -f others); main=$main; ! others | grep -q '^$title|'" ||
        fail "\"$title\" did not close with Esc"
    sleep 0.5
    echo "kiosk-keyboard: \"$title\" opened at $x,$y and closed with Esc"
done

# The keyboard is back with the sales screen.
sell 2
echo "kiosk-keyboard: sold twice and opened and closed ${#entries[@]} windows from the keyboard alone"
