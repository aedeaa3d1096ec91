#!/usr/bin/env bash
# Installs what is missing, builds kasa and starts it on an SQLite database in data/.
# Arguments are passed to kasa; without a display it runs with --no-gui.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh

kasa_install "${KASA_PACKAGES[@]}"

build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASA_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

binary="$build/src/app/kasa"

# The first start builds the database from the schema and the file-database scenario.
mkdir -p data
if [ ! -f data/kasa.sqlite ]; then
    cat resources/sql/QSQLITE.sql resources/sql/sqlite.sql | sqlite3 data/kasa.sqlite.new
    mv data/kasa.sqlite.new data/kasa.sqlite
fi
args=(--db-type QSQLITE --db-name "$PWD/data/kasa.sqlite")
# Without a display only the rows that need none are loaded.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [[ " $* " == *" --no-gui "* ]]; then
    [[ " $* " == *" --no-gui "* ]] || args+=(--no-gui)
    args+=(--active 2)
fi
cd data
exec "../$binary" "${args[@]}" "$@"
