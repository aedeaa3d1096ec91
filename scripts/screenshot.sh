#!/usr/bin/env bash
# Builds the demo programs listed in `demos` (one per test folder and feature: shell, devices, printers,
# point-of-sale forms and screens) and saves pictures of their windows, one PNG per window.
# Usage: scripts/screenshot.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

kasa_install "${KASA_PACKAGES[@]}" xvfb

out="$(realpath -m "${1:-screenshots}")"
build=build-shots
demos=(tests/app/app_screenshots tests/io/io_screenshots tests/network/network_screenshots tests/users/users_screenshots)
demos+=(tests/sale/sale_screenshots tests/fiscal/fiscal_journal_tax_screenshots tests/sale/sale_payment_screenshots)
demos+=(tests/fiscal/fiscal_service_screenshots)
demos+=(tests/fiscal/fiscal_datecs_screenshots tests/sale/sale_subject_payment_screenshots)
demos+=(tests/sale/sale_stock_screenshots)
demos+=(tests/screens/screens_retail_screenshots)
demos+=(tests/screens/screens_retail_open_screenshots)
demos+=(tests/sale/sale_sync_screenshots)
demos+=(tests/screens/screens_document_screenshots)
demos+=(tests/screens/screens_entry_screenshots)
demos+=(tests/screens/screens_sales_screenshots)
demos+=(tests/cash/cash_screenshots)
demos+=(tests/parking/parking_screenshots)
demos+=(tests/legacy/legacy_screenshots)
demos+=(tests/rfid/rfid_screenshots)
demos+=(tests/fuel/fuel_screenshots)
demos+=(tests/access/access_screenshots)
demos+=(tests/parking/parking_barrier_screenshots)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKASA_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${demos[@]##*/}"
mkdir -p "$out"
for demo in "${demos[@]/#/$build/}"; do
    if [ -n "${DISPLAY:-}" ]; then
        "$demo" "$out"
    elif command -v xvfb-run >/dev/null; then
        xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$demo" "$out"
    else
        QT_QPA_PLATFORM=offscreen "$demo" "$out"
    fi
done
