#!/usr/bin/env bash
# Checks the shipped point of sale end to end: ./run.sh on a fresh database under Xvfb at 1366x768 with the fake
# Datecs printer, one sample item sold with the keyboard (barcode, F9 cash, F10 close), and the printer's fiscal
# receipt number stored on the closed document. Saves a picture of the screen after the sale.
# Usage: scripts/check-run.sh [folder]   (the picture goes to folder/run-sale.png, default screenshots/)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/build.sh
kasa_install "${KASA_PACKAGES[@]}" xvfb xauth xdotool imagemagick

out=${1:-screenshots}
mkdir -p "$out"
shot="$(cd "$out" && pwd)/run-sale.png"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The build ./run.sh makes, first, so that the waits below do not include it.
kasa_program_tree build
cmake --build build -j"$(nproc)" --target kasa fake_datecs

cat >"$work/drive.sh" <<'SCRIPT'
set -euo pipefail
database="$KASA_DATA/kasa.sqlite"
query() { sqlite3 -cmd '.timeout 5000' "$database" "$1" 2>/dev/null || true; }
source scripts/processes.sh
./run.sh --multiple >"$KASA_DATA/run.out" 2>&1 &
run=$!
stop() {
    kill -TERM "$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
}
trap stop EXIT
fail() {
    echo "check-run: $1" >&2
    import -window root "$SHOT" 2>/dev/null || true
    tail -n 40 "$KASA_DATA/run.out" >&2
    exit 1
}
window=
find_window() { window=$(xdotool search --onlyvisible --name '^kasa$' 2>/dev/null | head -n 1) && [ -n "$window" ]; }
within 120 find_window || fail "the main window did not open"
port_open() { grep -q "Otvoren serijski port" "$KASA_DATA/run.out"; }
within 60 port_open || fail "the printer's port did not open"
# Xvfb has no window manager: the window takes the screen by itself, and is given the input focus here; the
# cursor starts in the search field.
xdotool windowfocus --sync "$window"
sleep 1
xdotool type --delay 50 '3800000000010'
xdotool key Return
# The sample stock came in on a finished document: only the lines of the open sale count.
sold() { [ "$(query "select count(*) from document_item where document_id in (select id from document where status = 'open')")" -ge 1 ]; }
within 30 sold || fail "the scanned item did not reach the sale"
xdotool key F9
sleep 1
xdotool key F10
fiscal() { [ -n "$(query "select fiscal_id from document where status = 'ok' and fiscal_id > 0")" ]; }
within 90 fiscal || fail "no closed document got a fiscal number"
query "select d.id, d.code, d.status, d.fiscal_id from document d join document_type t on t.id = d.type_id
    where d.status = 'ok' and t.fiscal = 1" >"$KASA_DATA/documents.txt"
import -window root "$SHOT" || true
stop
trap - EXIT
SCRIPT

if ! KASA_DATA="$work" SHOT="$shot" xvfb-run -a -s "-screen 0 1366x768x24" bash "$work/drive.sh"; then
    echo "FAILED; the screen is in $shot" >&2
    exit 1
fi
# The fake printer ends with kasa.
if pgrep -f "$PWD/build/tools/fake_datecs" >/dev/null; then
    echo "FAILED: the fake printer outlived kasa" >&2
    exit 1
fi
echo "Saved $shot"
echo "Sold and fiscalised (id|code|status|fiscal_id):"
cat "$work/documents.txt"
