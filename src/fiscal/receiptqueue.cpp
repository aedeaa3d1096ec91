/*
 * Sees receipts through from the hand-off to the end of their print. offer() refuses a receipt on
 * the spot or appends it to the printer's queue; once the printer has made it the current receipt,
 * complete() ends it, while expire() takes out those that waited too long. Queue and current
 * receipt live in the printer and are touched here under printerLock. started() must run for a new
 * current receipt before anything about its close is noted. Receipts are notified after the lock
 * taken here is released.
 */
#include "receiptqueue.h"

#include "core/clock.h"
#include "core/money.h"
#include "core/prompt.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/printerlog.h"
#include "fiscal/printerquestions.h"

#include <QLocale>
#include <QMetaObject>
#include <QMutexLocker>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <cmath>

namespace {

// Fewest digits that read back as the same double: 12.5 stays "12.5".
QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

ReceiptQueue::ReceiptQueue(FiscalPrinter &printer)
    : m_printer(printer)
{
}

// Compares objects first, then ids: the same pointer in print or in the queue gives 1, another
// object with the id of a waiting one gives 2. offer() also calls this with printerLock held, so
// that mutex must let the same thread lock it again.
int ReceiptQueue::offered(FPReceipt *receipt) const
{
    QMutexLocker lock(&m_printer.printerLock);
    if (receipt == m_printer.currentReceipt || m_printer.receiptQueue.contains(receipt))
        return 1;
    for (const FPReceipt *waiting : qAsConst(m_printer.receiptQueue)) {
        if (waiting->id == receipt->id)
            return 2;
    }
    return 0;
}

void ReceiptQueue::offer(FPReceipt *receipt)
{
    if (!receipt)
        return;
    if (lcPrinter().isDebugEnabled())
        qCDebug(lcPrinter).noquote() << m_printer.objectName()
                                     << QStringLiteral("Štampa računa: \n") + m_printer.receiptPreview(receipt);

    const QString duplicate = QStringLiteral("Račun već postoji u nizu za štampu...");
    // An early look that spares the cashier a needless question; it is repeated under the lock
    // before the append.
    int state = offered(receipt);
    if (state != 0) {
        qCCritical(lcPrinter) << m_printer.objectName() << duplicate << receipt;
        if (state == 2) {
            m_printer.setLastError(duplicate);
            receipt->error = duplicate;
            receipt->notifyFailed();
        }
        return;
    }

    const QString limits = m_printer.limitError(receipt->sales, receipt->fiscal);
    if (!limits.isEmpty()) {
        m_printer.setLastError(limits);
        receipt->error = limits;
        receipt->notifyFailed();
        return;
    }
    const double sales = receipt->salesSum();
    const double payments = receipt->paymentsSum();
    // Written as a negated comparison so that NaN, which fails every <=, is refused together with
    // infinity and sums beyond 1e13 either way.
    if (receipt->fiscal && !(std::fabs(payments) <= 1e13)) {
        m_printer.setLastError(tr("Iznos placanja %1 je van granica fiskalnog stampaca").arg(shortest(payments)));
        receipt->error = m_printer.lastError();
        receipt->notifyFailed();
        return;
    }
    // Only underpayment is refused: 10.00 sold and 9.50 paid hands 50 to Money, while 12.00 paid
    // hands it -200 and goes through. A non-fiscal receipt needs no payment.
    if (receipt->fiscal && Money::fromFiscalSale(100 * (sales - payments)) > Money()) {
        m_printer.setLastError(tr("Nedovoljno placanje %1 za iznos %2").arg(shortest(payments), shortest(sales)));
        receipt->error = m_printer.lastError();
        receipt->notifyFailed();
        return;
    }

    bool print = true;
    if (m_printer.confirm()) {
        const Prompt::Question question = PrinterQuestions::receipt(receipt->fiscal, sales, m_printer.confirmTimeout());
        print = Prompt::askOnGuiThread(question).accepted;
        if (!print)
            qCWarning(lcPrinter) << m_printer.objectName() << "Korisnik nije potvrdio stampanje računa";
        // The closed dialog is repainted away; without one the receipt goes on without waiting for repaints.
        QCoreApplication::processEvents();
    }
    if (!print) {
        m_printer.setLastError(QStringLiteral("Simulacija greške računa"));
        receipt->error = m_printer.lastError();
        receipt->notifyFailed();
        return;
    }

    // Its time-out runs from the hand-off, also while the printer is busy with something else.
    receipt->waitingSince = Clock::elapsed();
    // A receipt offered again after a failure must not carry the old reason or the old doubt about
    // its print.
    receipt->error.clear();
    receipt->unresolved = false;
    // Flagged before the printer's thread can see it, so that its end is never overwritten.
    receipt->setQueued(true);
    {
        QMutexLocker lock(&m_printer.printerLock);
        // Another caller may have queued the same id while the cashier was asked.
        state = offered(receipt);
        if (state == 0)
            m_printer.receiptQueue.append(receipt);
    }
    if (state == 0) {
        // An idle worker takes the receipt up at once instead of at its next tick.
        if (m_printer.m_worker.isRunning())
            QMetaObject::invokeMethod(&m_printer, &FiscalPrinter::fastRollCall, Qt::QueuedConnection);
        return;
    }
    qCCritical(lcPrinter) << m_printer.objectName() << duplicate << receipt;
    // The same object queued meanwhile keeps its flags and signals for that print.
    if (state == 2) {
        // Takes back the flag set before the lock, as this object never entered the queue.
        receipt->setQueued(false);
        m_printer.setLastError(duplicate);
        receipt->error = duplicate;
        receipt->notifyFailed();
    }
}

// Clears what the previous receipt left behind; otherwise complete() could take an old number or
// an old doubt for this receipt's own.
void ReceiptQueue::started()
{
    m_printer.receiptMayBePrinted = false;
    m_printer.receiptNumber = 0;
    m_numberUnknown = false;
}

void ReceiptQueue::startTimeout()
{
    const int timeout = m_printer.receiptTimeout();
    if (timeout <= 0)
        return;
    if (m_printer.receiptTimer)
        m_printer.receiptTimer->setInterval(timeout);
    emit m_printer.timeoutStarted();
    qCDebug(lcPrinter) << m_printer.objectName() << "Pokrenut timeout za stampu racuna" << timeout;
}

// Detaches the receipt and resets the notes on its close first, then settles it, then notifies it.
// UnresolvedReceipts writes a current fiscal receipt that may be printed as still closing, so the
// receipt must be detached before the next save for that line to go. The notification comes last,
// when the receipt's flags are final.
void ReceiptQueue::complete(bool success)
{
    if (m_printer.receiptTimer)
        m_printer.receiptTimer->stop();
    FPReceipt *receipt = nullptr;
    const bool mayBePrinted = m_printer.receiptMayBePrinted;
    const int number = m_printer.receiptNumber;
    const bool numberUnknown = m_numberUnknown;
    m_printer.receiptMayBePrinted = false;
    m_printer.receiptNumber = 0;
    m_numberUnknown = false;
    {
        QMutexLocker lock(&m_printer.printerLock);
        receipt = m_printer.currentReceipt;
        m_printer.currentReceipt = nullptr;
    }
    // A print that ends with no current receipt, such as a second call for the same end, is only
    // logged.
    if (!receipt) {
        if (success)
            qCWarning(lcPrinter) << m_printer.objectName() << "Odstampan racun blok BEZ DOKUMENTA";
        else
            qCWarning(lcPrinter) << m_printer.objectName() << "Racun BEZ DOKUMENTA nije odstampan ";
        return;
    }
    restartWaiting();
    if (success) {
        if (receipt->fiscal && numberUnknown) {
            qCWarning(lcPrinter).noquote()
                << m_printer.objectName() << tr("Odstampan racun %1, fiskalni broj nepoznat").arg(receipt->id);
            receipt->setFiscalId(-1);
        } else if (receipt->fiscal) {
            qCInfo(lcPrinter) << m_printer.objectName() << "Odstampan racun " << receipt->id << "Fiskalni ID"
                              << m_printer.lastReceiptId();
            receipt->setFiscalId(m_printer.lastReceiptId());
        }
        // While it was closing, the file could hold this receipt as "12,345"; printed() has it
        // written as the outcome "12,0,345" instead.
        if (mayBePrinted && receipt->fiscal)
            m_printer.m_unresolved.printed(receipt->id, receipt->fiscalId());
        receipt->setPrinting(false);
        receipt->setQueued(false);
        receipt->notifyCompleted();
        return;
    }
    // Set before failed(), which puts in a text of its own only when this one is empty.
    receipt->error = m_printer.lastError();
    receipt->setFiscalId(0);
    receipt->setPrinting(false);
    // A fiscal receipt that may already be on paper is recorded for a check with the printer
    // instead of being logged as not printed.
    if (mayBePrinted && receipt->fiscal) {
        m_printer.m_unresolved.failed(receipt, number);
    } else {
        if (mayBePrinted)
            m_printer.m_unresolved.save();
        qCCritical(lcPrinter).noquote() << tr("Racun nije odstampan %1").arg(receipt->id);
    }
    receipt->setQueued(false);
    receipt->notifyFailed();
}

void ReceiptQueue::completeWithoutNumber()
{
    // Must be set before complete(), which reads and clears it.
    m_numberUnknown = true;
    complete(true);
}

void ReceiptQueue::expire()
{
    if (m_printer.receiptTimeout() <= 0)
        return;
    const qint64 now = Clock::elapsed();
    QList<FPReceipt *> expired;
    {
        QMutexLocker lock(&m_printer.printerLock);
        // Behind a receipt in print they wait for its end, which has a time-out of its own.
        if (m_printer.currentReceipt)
            return;
        // takeAt() moves the next receipt into slot i, so i advances only past a receipt that
        // stays. With a time-out of 30000 ms, one waiting since 5000 is taken at 35000.
        for (int i = 0; i < m_printer.receiptQueue.size();) {
            FPReceipt *receipt = m_printer.receiptQueue.at(i);
            if (now - receipt->waitingSince >= m_printer.receiptTimeout())
                expired.append(m_printer.receiptQueue.takeAt(i));
            else
                ++i;
        }
    }
    // Notified after the lock is released and all expired receipts have left the queue, so a
    // handler does not meet them there.
    for (FPReceipt *receipt : qAsConst(expired)) {
        if (m_printer.lastError().isEmpty())
            m_printer.setLastError(tr("Fiskalni stampac ne odgovara"));
        receipt->error = m_printer.lastError();
        qCCritical(lcPrinter).noquote()
            << m_printer.objectName()
            << tr("Racun %1 nije zapocet za %2 ms").arg(receipt->id).arg(m_printer.receiptTimeout());
        qCCritical(lcPrinter).noquote() << tr("Racun nije odstampan %1").arg(receipt->id);
        receipt->setFiscalId(0);
        receipt->setQueued(false);
        receipt->notifyFailed();
    }
}

void ReceiptQueue::restartWaiting()
{
    const qint64 now = Clock::elapsed();
    QMutexLocker lock(&m_printer.printerLock);
    // The time is read before the lock is taken, so a receipt queued in between can carry a later
    // one; qMax() keeps it from being moved back.
    for (FPReceipt *receipt : qAsConst(m_printer.receiptQueue))
        receipt->waitingSince = qMax(receipt->waitingSince, now);
}
