#!/usr/bin/env bash
# Builds the demos and saves pictures of them: the shell (main window with its page stack and tool bars,
# the message logger page, the page tool bar, the object inspector and explorer, the report template editor)
# and the device panels and tools (communication monitor, activity lamps, keypad, stock and display panels,
# CRC calculator), the ticket printer panels and time-ticket tool bar, the document print dialog, the journal
# and tax-group forms, and the
# pages of the payment wizard, the fiscal printer service form, menu and tool bar,
# the partner search and edit dialogs and the payment entry form, the stock dialogs, the size and colour
# picker and the group picker, and the sales screen with its payments tab and compact layout.
# and the partner search and edit dialogs and the payment entry form, the document search window and the
# document view form, the sales per shift window and the item card.
# Usage: scripts/screenshot.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

kasa_install "${KASA_PACKAGES[@]}" xvfb

out="$(realpath -m "${1:-screenshots}")"
build=build-shots
demos=(tests/gui/gui_screenshots tests/io/io_screenshots tests/network/network_screenshots tests/users/users_screenshots)
demos+=(tests/printer/printer_screenshots tests/printer/printer_journal_tax_screenshots tests/pos/pos_screenshots)
demos+=(tests/printer/printer_service_screenshots)
demos+=(tests/printer/printer_datecs_screenshots tests/printer/printer_subject_payment_screenshots)
demos+=(tests/printer/printer_stock_screenshots)
demos+=(tests/printer/printer_retail_screenshots)
demos+=(tests/printer/printer_sync_screenshots)
demos+=(tests/printer/printer_document_screenshots)
demos+=(tests/printer/printer_sales_screenshots)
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
