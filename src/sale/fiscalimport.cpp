/*
 * Carries a receipt from an outside client to the bound fiscal printer and the outcome back. A
 * subclass parses the bytes in read and calls handOver; the outcome then travels from the fiscal
 * receipt to m_receipt and on to the subclass's receiptCompleted or receiptFailed. Only after that
 * does outcomeAnswered clear m_client and m_waiting, so an answer written inside those slots still
 * finds its client.
 */
#include "fiscalimport.h"
#include "fiscal/fiscalprinter.h"
#include "fiscal/fpreceipt.h"
#include "registry/objectmodel.h"
#include "sale/receipt.h"
#include "sale/salelog.h"

FiscalImport::FiscalImport(QObject *parent)
    : QObject(parent)
{
    m_receipt = new Receipt(this);
    connect(m_receipt, &Receipt::completed, this, &FiscalImport::receiptCompleted);
    connect(m_receipt, &Receipt::failed, this, &FiscalImport::receiptFailed);
    // After the answer: the next request may fill the receipt again.
    connect(m_receipt, &Receipt::completed, this, &FiscalImport::outcomeAnswered);
    connect(m_receipt, &Receipt::failed, this, &FiscalImport::outcomeAnswered);
    // The printer's outcome becomes the receipt's; the receipt keeps its fiscal receipt for life.
    connect(m_receipt->fpReceipt(), &FPReceipt::completed, m_receipt, &Receipt::notifyCompleted);
    connect(m_receipt->fpReceipt(), &FPReceipt::failed, m_receipt, &Receipt::notifyFailed);
}

void FiscalImport::write(QByteArray data)
{
    // Goes out for every answer; sentTo is added only for a numbered client, 0 meaning none.
    emit sent(data);
    if (m_client)
        emit sentTo(data, m_client);
}

void FiscalImport::setPrinter(QString printer)
{
    if (printer == m_printerPath)
        return;
    auto *found = ObjectModel::instance()->findAs<FiscalPrinter>(
        printer, [&](QObject *) { qCCritical(lcSale) << objectName() << "Nije pronadjen stampac " << printer; });
    if (!found)
        return;
    if (m_printer)
        disconnect(m_printer, &FiscalPrinter::busyChanged, this, &FiscalImport::setBusy);
    connect(found, &FiscalPrinter::busyChanged, this, &FiscalImport::setBusy);
    // The signal tells only later changes, so the state the printer is in now is read once.
    setBusy(found->property("busy").toBool());
    m_printer = found;
    m_printerPath = printer;
    emit printerChanged(printer);
}

void FiscalImport::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void FiscalImport::setLastError(QString lastError)
{
    // A repeated error is logged each time, though the signal is emitted only when the text
    // changes.
    if (!lastError.isEmpty())
        qCCritical(lcSale) << objectName() << lastError;
    if (lastError == m_lastError)
        return;
    m_lastError = lastError;
    emit lastErrorChanged(lastError);
}

void FiscalImport::readFrom(QByteArray data, qulonglong client)
{
    // While client 3 waits for its receipt, a chunk from client 5 is answered to 5, then m_client
    // returns to 3.
    const bool wasWaiting = m_waiting;
    const qulonglong previous = m_client;
    m_client = client;
    read(data);
    // Answered at once (or not at all): a receipt still waiting keeps the client that sent it.
    if (wasWaiting || !m_waiting)
        m_client = previous;
}

void FiscalImport::handOver()
{
    // Set before the printer is called, so an outcome that arrives during the call is not
    // overwritten.
    m_waiting = true;
    m_receipt->fpReceiptLoad();
    m_printer->printReceipt(m_receipt->fpReceipt());
}

void FiscalImport::outcomeAnswered()
{
    m_waiting = false;
    m_client = 0;
}
