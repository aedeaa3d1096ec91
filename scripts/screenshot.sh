#!/usr/bin/env bash
# Builds the shell demo and saves pictures of it: the main window with its page stack and tool bars,
# the message logger page and the page tool bar. Usage: scripts/screenshot.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

kasa_install "${KASA_PACKAGES[@]}" xvfb

out="$(realpath -m "${1:-screenshots}")"
build=build-shots
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASA_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target gui_screenshots
mkdir -p "$out"
demo="$build/tests/gui/gui_screenshots"
if [ -n "${DISPLAY:-}" ]; then
    "$demo" "$out"
elif command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$demo" "$out"
else
    QT_QPA_PLATFORM=offscreen "$demo" "$out"
fi
