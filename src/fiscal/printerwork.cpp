/*
 * Picks and starts the printer's next job, and drops pending work on a cancel; all the state it
 * works on belongs to the printer. step() chooses under printerLock, keeps the choice in local
 * variables and acts on it once the lock is released. cancelAll() likewise takes entries out under
 * the lock and deletes or announces them outside it.
 */
#include "printerwork.h"

#include "catalogue/item.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "fiscal/printerlog.h"
#include "fiscal/receiptrecord.h"
#include "io/command.h"

#include <QList>
#include <QMap>
#include <QMutexLocker>
#include <QPointer>

PrinterWork::PrinterWork(FiscalPrinter &printer)
    : m_printer(printer)
{
}

void PrinterWork::step()
{
    // Comes before the choice, so that a receipt whose wait has run out can leave the queue before
    // it is taken up.
    m_printer.m_queue.expire();
    // Nothing remains the step while commands are left, a receipt is in work or the job next in
    // line has to wait.
    enum Step { Nothing, Check, Read, Program, Idle, Print } step = Nothing;
    int id = 0;
    Item *item = nullptr;
    FPReceipt *receipt = nullptr;
    int waiting = 0;
    ReceiptRecord::Entry unresolved;
    {
        QMutexLocker lock(&m_printer.printerLock);
        // There are two command lists: the printer's own member hides the one of its base
        // CommandProcessor, which therefore needs the qualified name. Both must be empty before
        // new work starts.
        if (m_printer.commands.isEmpty() && m_printer.CommandProcessor::commands.isEmpty()
            && !m_printer.currentReceipt) {
            if (m_printer.m_unresolved.pending()) {
                // Nothing else prints before the printer tells what became of the receipt.
                if (m_printer.m_unresolved.startCheck(m_printer.waitingResponse(), unresolved))
                    step = Check;
            } else if (!m_printer.itemsToRead.isEmpty()) {
                // While a response is awaited no job is chosen, not even one further down. The
                // article stays in its map here; only its key is taken.
                if (!m_printer.waitingResponse()) {
                    step = Read;
                    id = m_printer.itemsToRead.firstKey();
                    m_printer.m_articles.reading(id);
                }
            } else if (!m_printer.itemsToProgram.isEmpty()) {
                if (!m_printer.waitingResponse()) {
                    step = Program;
                    id = m_printer.itemsToProgram.firstKey();
                    item = m_printer.itemsToProgram.first();
                }
            } else if (m_printer.receiptQueue.isEmpty()) {
                step = Idle;
            } else {
                step = Print;
                waiting = m_printer.receiptQueue.size();
                receipt = m_printer.receiptQueue.takeFirst();
                // Leaves the queue and becomes current under one lock, so no other holder of the
                // lock finds the receipt in neither place. From now on the condition above keeps
                // later ticks from starting another.
                m_printer.currentReceipt = receipt;
            }
        }
    }
    switch (step) {
    case Check:
        qCDebug(lcPrinter).noquote() << m_printer.objectName()
                                     << tr("Provjera racuna %1 na fiskalnom stampacu").arg(unresolved.id);
        m_printer.checkUnresolved(unresolved.id, unresolved.number);
        break;
    case Read:
        qCDebug(lcPrinter) << m_printer.objectName() << "Provjera artikla (m_printer.getItem)" << id;
        m_printer.getItem(uint(id));
        break;
    case Program: {
        const FPItem article = m_printer.fpItem(item);
        qCDebug(lcPrinter) << m_printer.objectName() << "Programiranje artikla  (m_printer.setItem)" << id;
        m_printer.setItem(article);
        break;
    }
    case Idle:
        m_printer.setBusy(false);
        break;
    case Print:
        m_printer.m_queue.started();
        receipt->setPrinting(true);
        qCDebug(lcPrinter) << m_printer.objectName() << waiting
                           << " racuna u buffer-u, zapocinjem stampu racuna: " << receipt->id;
        m_printer.setBusy(true);
        if (receipt->fiscal)
            m_printer.loadReceipt(receipt);
        else
            m_printer.loadReceiptEstimate(receipt);
        // Started last, once the receipt has been loaded.
        m_printer.startTimeout();
        break;
    case Nothing:
        break;
    }
}

void PrinterWork::cancelAll()
{
    QList<QPointer<Command>> dropped;
    int count = 0;
    {
        QMutexLocker lock(&m_printer.printerLock);
        // Counted before the lists are emptied. The command under way is dropped as well but not
        // counted: with 3 waiting, the log says 3.
        count = m_printer.commands.size() + m_printer.CommandProcessor::commands.size();
        m_printer.commands.clear();
        dropped.append(m_printer.current);
        dropped.append(m_printer.CommandProcessor::commands);
        m_printer.CommandProcessor::commands.clear();
    }
    qCWarning(lcPrinter) << "Stampa prekinuta obrisano " << count << "naredbi";
    // Deleted outside the lock: a deleted command announces it.
    for (const QPointer<Command> &command : dropped)
        delete command.data();
    // One at a time, so that the summary comes once, after the last one.
    for (QMap<int, Item *> *pending : { &m_printer.itemsToRead, &m_printer.itemsToProgram }) {
        // The map is looked at afresh each round, so an article added meanwhile is dropped too.
        // Each entry is out of the map before its failure is announced, and the lock is free by
        // then.
        for (;;) {
            Item *item = nullptr;
            {
                QMutexLocker lock(&m_printer.printerLock);
                if (pending->isEmpty())
                    break;
                item = pending->take(pending->firstKey());
            }
            m_printer.notifyItemVerified(item, false);
        }
    }
    // A journal read dropped with the queue has ended too.
    m_printer.m_readingJournal = false;
    m_printer.completeReceipt(false);
    m_printer.m_unresolved.dropCheck();
    m_printer.setWaitingResponse(false);
    // Comes last, so that an error text set during the steps above does not remain.
    m_printer.setLastError(QString());
}
