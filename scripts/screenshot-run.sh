#!/usr/bin/env bash
# Starts kasa on a fresh copy of the run.sh database under Xvfb and saves a picture of its screen, on the
# small screens the sales screen must fit: run-1024x768.png and run-1366x768.png.
# Usage: scripts/screenshot-run.sh [folder]   (default screenshots/)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/build.sh
kasa_install "${KASA_PACKAGES[@]}" xvfb xauth imagemagick

out=${1:-screenshots}
mkdir -p "$out"
kasa_program_tree build
cmake --build build -j"$(nproc)" --target kasa

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat resources/sql/QSQLITE.sql resources/sql/sqlite.sql | sqlite3 "$work/kasa.sqlite"
binary="$PWD/build/src/app/kasa"
for size in 1024x768 1366x768; do
    shot="$PWD/$out/run-$size.png"
    cat >"$work/shot.sh" <<SCRIPT
cd "$work"
"$binary" --multiple --db-type QSQLITE --db-name "$work/kasa.sqlite" >"$work/kasa.out" 2>&1 &
pid=\$!
sleep 5
import -window root "$shot"
kill \$pid
SCRIPT
    xvfb-run -a -s "-screen 0 ${size}x24" bash "$work/shot.sh"
    echo "saved $shot"
done
