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
if [ ! -x "$binary" ]; then
    echo "kasa built its libraries; the program itself is not part of this build yet."
    exit 0
fi

mkdir -p data
args=(--db-type QSQLITE --db-name "$PWD/data/kasa.sqlite")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    case " $* " in *" --no-gui "*) ;; *) args+=(--no-gui) ;; esac
fi
exec "$binary" "${args[@]}" "$@"
