// Ticket printers: any status answer, whole or one byte at a time, ends a ticket at most once and the same way;
// no remote value brings a printer command into the ticket.
#include "fiscal/epson.h"
#include "harness.h"

#include <QJsonObject>

#include <tuple>

namespace {

struct Side
{
    Side()
    {
        QObject::connect(&printer, &TicketPrinter::sent, &printer, [this](QByteArray data) { sent.append(data); });
        QObject::connect(&printer, &TicketPrinter::ticketCompleted, &printer, [this]() { ++completed; });
        QObject::connect(&printer, &TicketPrinter::ticketFailed, &printer, [this]() { ++failed; });
        printer.setTicketData("%1B%40[v]");
        printer.printTicket(QJsonObject { { "v", QStringLiteral("ulaz") } });
    }

    Epson printer;
    QList<QByteArray> sent;
    int completed = 0;
    int failed = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzzInput(data, size);
    requireSplitInvariant<Side>(
        input, [](Side &side, const QByteArray &bytes) { side.printer.read(bytes); },
        [](const Side &side) {
            require(side.completed + side.failed <= 1, "a ticket ended twice");
            require(side.sent.size() <= 2, "the ticket went out twice");
            require(side.completed + side.failed == 0 || !const_cast<Epson &>(side.printer).getBusy(),
                    "an ended ticket stays busy");
            return std::make_tuple(side.sent, side.completed, side.failed);
        },
        "split input changes the outcome");

    // The input as a remote value: none of DLE, ESC, FS, GS reaches the ticket.
    TicketPrinter plain;
    QByteArray ticket;
    QObject::connect(&plain, &TicketPrinter::sent, &plain, [&ticket](QByteArray bytes) { ticket += bytes; });
    plain.setTicketData("[v]");
    plain.printTicket(QJsonObject { { "v", QString::fromUtf8(input) } });
    for (const char c : { '\x10', '\x1b', '\x1c', '\x1d' })
        require(!ticket.contains(c), "a remote value carried a printer command");
    return 0;
}
