#pragma once

#include <QCoreApplication>

class FiscalPrinter;
class FPReceipt;

// The receipts handed to the printer, from the checks at the hand-off through the wait in the queue to the end
// of their print: refused, expired while waiting, printed with their number or failed. Works on the printer's
// queue and current receipt, under its lock.
class ReceiptQueue
{
    // The texts belong to the printer that logs them.
    Q_DECLARE_TR_FUNCTIONS(FiscalPrinter)

public:
    explicit ReceiptQueue(FiscalPrinter &printer);

    // Checks a receipt, asks the cashier when the printer says so, and queues it or fails it with the reason.
    void offer(FPReceipt *receipt);
    // The printer has taken up the current receipt: nothing about its close is known yet.
    void started();
    // Arms the receipt timer for the receipt just taken up; a time-out of 0 or less is no limit.
    void startTimeout();
    // Ends the current receipt: printed, with the last receipt number as its fiscal id, or failed.
    void complete(bool success);
    // The same for a fiscal receipt printed without its number reaching the program: fiscal id -1.
    void completeWithoutNumber();
    // Fails the receipts that waited in the queue longer than the receipt time-out.
    void expire();
    // Queued receipts wait from now at the earliest: what was before them has just ended or gone on.
    void restartWaiting();

private:
    // The same object again belongs to the print already queued; another one with its id gets an answer.
    // 0 new, 1 the same object is queued or printing, 2 another receipt with its id waits.
    int offered(FPReceipt *receipt) const;

    FiscalPrinter &m_printer;
    bool m_numberUnknown = false;
};
