/*
 * Keeps the fiscal receipts that may be on paper without confirmation until the printer has told
 * what became of them. failed() and add() append a receipt, startCheck() hands out the oldest, and
 * then resolve() moves it to the outcomes or dropCheck() puts the question off. Outcomes wait for
 * acknowledge(). Changes to the record are made under printerLock and then written to its file, so
 * that they can be taken up again after a stop.
 */
#include "unresolvedreceipts.h"

#include "core/clock.h"
#include "database/baza.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/printerlog.h"
#include "registry/objectmodel.h"

#include <QFile>
#include <QLatin1Char>
#include <QMutexLocker>

namespace {

// How long a dropped question waits before it is asked again.
constexpr qint64 checkAgainMs = 5000;

} // namespace

UnresolvedReceipts::UnresolvedReceipts(FiscalPrinter &printer)
    : m_printer(printer)
{
}

void UnresolvedReceipts::save()
{
    if (m_record.file().isEmpty())
        return;
    // One writer at a time: the engine acknowledges from its own thread.
    QMutexLocker lock(&m_printer.printerLock);
    write();
}

// The caller holds printerLock. A fiscal receipt in the middle of its close is written along with
// the recorded ones, so that a stop at that moment leaves it to be checked: with 7 recorded under
// number 120 and 8 closing as 121, the file reads "7,120" and "8,121".
void UnresolvedReceipts::write()
{
    const FPReceipt *closing
        = m_printer.receiptMayBePrinted && m_printer.currentReceipt && m_printer.currentReceipt->fiscal
        ? m_printer.currentReceipt
        : nullptr;
    const QString failure = m_record.save(closing ? closing->id : 0, closing ? m_printer.receiptNumber : 0);
    if (!failure.isEmpty())
        qCCritical(lcPrinter).noquote() << m_printer.objectName() << failure;
}

void UnresolvedReceipts::setFile(QString file)
{
    // An empty setting is the default file, never no record at all.
    if (file.isEmpty() && m_printer.m_worker.isRunning())
        file = defaultFile();
    if (m_record.file() == file)
        return;
    const ReceiptRecord::Contents kept = ReceiptRecord::read(file);
    // Taken in before the file is named, so that it is written once, with all of them.
    const QString previous = m_record.file();
    {
        QMutexLocker lock(&m_printer.printerLock);
        m_record.setFile(QString());
    }
    // Joined behind what is already recorded; an id known there is skipped and keeps its number.
    for (const ReceiptRecord::Entry &receipt : kept.unresolved)
        add(receipt.id, receipt.number);
    {
        QMutexLocker lock(&m_printer.printerLock);
        for (auto it = kept.outcomes.constBegin(); it != kept.outcomes.constEnd(); ++it)
            m_record.keepOutcome(it.key(), it.value());
        m_record.setFile(file);
        write();
        // What the old file held is in the new one now: left behind, it would be checked a second time.
        if (!previous.isEmpty() && previous != file)
            QFile::remove(previous);
    }
    emit m_printer.receiptStateFileChanged(file);
}

QString UnresolvedReceipts::defaultFile() const
{
    QString name = ObjectModel::instance()->pathOf(&m_printer);
    if (name.isEmpty())
        name = QString::fromLatin1(m_printer.metaObject()->className());
    // The line ends keep the three parts apart, so that moving a letter from one to the next gives
    // another digest.
    return ReceiptRecord::defaultFile(
        name, (Baza::dbType + QLatin1Char('\n') + Baza::dbHost + QLatin1Char('\n') + Baza::dbName).toUtf8());
}

void UnresolvedReceipts::printed(uint id, int fiscalId)
{
    // Kept until the number is stored: a stop before that must not make the sale look unprinted.
    {
        QMutexLocker lock(&m_printer.printerLock);
        m_record.keepOutcome(id, fiscalId);
    }
    save();
}

// Called by complete() before the receipt is notified, so its listeners already find unresolved
// set. An id already recorded keeps its first number.
void UnresolvedReceipts::failed(FPReceipt *receipt, int number)
{
    int count = 0;
    {
        QMutexLocker lock(&m_printer.printerLock);
        m_record.addUnresolved(receipt->id, number);
        count = m_record.unresolvedCount();
    }
    qCCritical(lcPrinter).noquote() << m_printer.objectName()
                                    << tr("Racun %1 je mozda odstampan, provjeravam fiskalni stampac").arg(receipt->id);
    receipt->unresolved = true;
    if (receipt->error.isEmpty())
        receipt->error = tr("Fiskalni stampac nije potvrdio racun %1").arg(receipt->id);
    save();
    emit m_printer.unresolvedCountChanged(count);
}

void UnresolvedReceipts::add(uint id, int expectedNumber)
{
    int count = 0;
    {
        QMutexLocker lock(&m_printer.printerLock);
        if (!m_record.addUnresolved(id, expectedNumber))
            return;
        count = m_record.unresolvedCount();
    }
    save();
    qCWarning(lcPrinter).noquote() << m_printer.objectName()
                                   << tr("Racun %1 je mozda odstampan, provjeravam fiskalni stampac").arg(id);
    emit m_printer.unresolvedCountChanged(count);
}

// Answers for the receipt startCheck() handed out: new ones are appended behind it, so it is still
// the first. fiscalId is the number, below zero for printed with the number unknown, 0 for not
// printed. Receipt 12 resolved with 345 leaves the list and becomes the line "12,0,345" in the
// file.
void UnresolvedReceipts::resolve(int fiscalId)
{
    ReceiptRecord::Entry done;
    int count = 0;
    {
        QMutexLocker lock(&m_printer.printerLock);
        m_checking = false;
        if (!m_record.hasUnresolved())
            return;
        done = m_record.takeFirstUnresolved();
        count = m_record.unresolvedCount();
        // Kept until acknowledged: an engine that connects later still learns it.
        m_record.keepOutcome(done.id, fiscalId);
    }
    const QString name = m_printer.objectName();
    if (fiscalId > 0)
        qCInfo(lcPrinter).noquote() << name << tr("Racun %1 je odstampan, fiskalni broj %2").arg(done.id).arg(fiscalId);
    else if (fiscalId < 0)
        qCWarning(lcPrinter).noquote() << name << tr("Racun %1 je odstampan, fiskalni broj nepoznat").arg(done.id);
    else
        qCWarning(lcPrinter).noquote() << name << tr("Racun %1 nije odstampan").arg(done.id);
    // Saved before the signals, so that a listener acknowledging the outcome at once has its
    // removal written last.
    save();
    m_printer.m_queue.restartWaiting();
    emit m_printer.receiptResolved(done.id, fiscalId);
    emit m_printer.unresolvedCountChanged(count);
}

QMap<uint, int> UnresolvedReceipts::outcomes() const
{
    QMutexLocker lock(&m_printer.printerLock);
    return m_record.outcomes();
}

void UnresolvedReceipts::acknowledge(uint id)
{
    QMutexLocker lock(&m_printer.printerLock);
    // save() locks printerLock again on this thread, which works only with a recursive mutex.
    if (m_record.acknowledge(id))
        save();
}

QList<uint> UnresolvedReceipts::ids() const
{
    QMutexLocker lock(&m_printer.printerLock);
    QList<uint> found;
    for (const ReceiptRecord::Entry &receipt : m_record.unresolved())
        found.append(receipt.id);
    return found;
}

// One question at a time: refused while a check runs, while a response is awaited, or until the
// pause set by dropCheck() is over. With nothing unresolved the entry has id 0, yet the check
// counts as started.
bool UnresolvedReceipts::startCheck(bool waitingResponse, ReceiptRecord::Entry &entry)
{
    if (m_checking || waitingResponse || Clock::elapsed() < m_checkAgainAt)
        return false;
    m_checking = true;
    entry = m_record.firstUnresolved();
    return true;
}

// The receipt stays first in the record, so the same one is asked about next. Dropped at 20000 ms,
// it is held back until 25000. Without a running check the pause is left alone, so repeated calls
// do not extend it.
void UnresolvedReceipts::dropCheck()
{
    if (!m_checking)
        return;
    m_checking = false;
    m_checkAgainAt = Clock::elapsed() + checkAgainMs;
}
