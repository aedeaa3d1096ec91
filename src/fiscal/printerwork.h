#pragma once

#include <QCoreApplication>

class FiscalPrinter;

// What the printer does next when its driver has nothing left to send: ask about a receipt that may have been
// printed, read back or program an article, or take up the next receipt; and dropping all of it at once.
class PrinterWork
{
    // The texts belong to the printer that logs them.
    Q_DECLARE_TR_FUNCTIONS(FiscalPrinter)

public:
    explicit PrinterWork(FiscalPrinter &printer);

    // At most one step per tick, in that order of precedence.
    void step();
    // Empties both command lists, fails the pending articles and the current receipt; queued receipts stay.
    void cancelAll();

private:
    FiscalPrinter &m_printer;
};
