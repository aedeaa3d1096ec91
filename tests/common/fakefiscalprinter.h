#pragma once

#include "fiscal/fiscalprinter.h"
#include "io/iodevice.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

// A fiscal printer driver without a printer: it records each call of a driver operation, answers article
// reads and writes from an article memory of its own, ends the receipts it loads (after setting the last
// receipt number) and reports X and Z totals, as a driver calls back.
class FakeFiscalPrinter : public FiscalPrinter, public IODevice
{
    Q_OBJECT
    Q_INTERFACES(IODevice)

public:
    explicit FakeFiscalPrinter(QObject *parent = nullptr)
        : FiscalPrinter(parent)
    {
        setObjectName(QStringLiteral("FakeFiscalPrinter"));
    }
    // No tick may reach this driver once its part is gone.
    ~FakeFiscalPrinter() override { stop(); }

    // Each driver operation called, with its arguments, e.g. "registerSale(3,2,1.2,0,0)". Read it directly only
    // while the printer's thread is not running; recorded() may be read at any time.
    QStringList calls;
    QStringList recorded() const
    {
        QMutexLocker locker(&m_callsLock);
        return calls;
    }
    int rollCalls = 0;
    // Articles the printer holds; getItem of another id answers an all-empty article.
    QMap<int, FPItem> memory;
    // Loaded receipts end on the next pass of the event loop: printed with the next receipt number, or failed.
    bool answerReceipts = true;
    bool failReceipts = false;
    int nextReceiptId = 100;
    // setItem answers a failure and keeps nothing.
    bool refuseItems = false;
    double xTotal = 0;
    double zTotal = 0;
    int zNumber = 1;
    QList<double> taxRates;

signals:
    void received(QByteArray data) override;
    void sent(QByteArray data) override;

public slots:
    void read(QByteArray data) override
    {
        countRead(data);
        rxFrame.append(data);
    }
    void write(QByteArray data) override
    {
        countWrite(data);
        emit sent(data);
    }

    void rollCall() override { ++rollCalls; }

protected:
    void doZReport() override
    {
        record(QStringLiteral("zReport()"));
        fiscalClosure(zTotal, zNumber);
    }
    void doXReportInfo() override
    {
        record(QStringLiteral("xReportInfo()"));
        emit xReportCompleted(xTotal);
    }
    void doXReport() override
    {
        record(QStringLiteral("xReport()"));
        emit xReportCompleted(xTotal);
    }
    void doLastReceiptCopy() override { record(QStringLiteral("lastReceiptCopy()")); }
    void doDeposit(double amount) override { record(QStringLiteral("deposit(%1)").arg(amount)); }
    void doOpenDrawer() override { record(QStringLiteral("openDrawer()")); }
    void doTest() override { record(QStringLiteral("test()")); }
    void doSetDateTime() override { record(QStringLiteral("setDateTime()")); }
    void doSumReportByDate(QDateTime from, QDateTime to) override
    {
        record(QStringLiteral("sumReportByDate(%1,%2)").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    void doDetailReportByDate(QDateTime from, QDateTime to) override
    {
        record(QStringLiteral("detailReportByDate(%1,%2)").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    void doSumReportByNumber(uint from, uint to) override
    {
        record(QStringLiteral("sumReportByNumber(%1,%2)").arg(from).arg(to));
    }
    void doDetailReportByNumber(uint from, uint to) override
    {
        record(QStringLiteral("detailReportByNumber(%1,%2)").arg(from).arg(to));
    }
    void doDisplayFPSale(FPSale sale, double total) override
    {
        record(QStringLiteral("displayFPSale(%1,%2)").arg(sale.name).arg(total));
    }
    void doClearDisplay() override { record(QStringLiteral("clearDisplay()")); }
    void doLoadReceipt(FPReceipt *receipt) override
    {
        record(QStringLiteral("loadReceipt(%1)").arg(receipt ? receipt->id : 0));
        if (!answerReceipts)
            return;
        QMetaObject::invokeMethod(
            this,
            [this]() {
                if (failReceipts) {
                    completeReceipt(false);
                    return;
                }
                setLastReceiptId(nextReceiptId++);
                completeReceipt(true);
            },
            Qt::QueuedConnection);
    }
    void doDeleteAllItems() override
    {
        record(QStringLiteral("deleteAllItems()"));
        memory.clear();
    }
    void doGetItem(uint id) override
    {
        record(QStringLiteral("getItem(%1)").arg(id));
        itemReceived(memory.value(int(id)));
    }
    void doSetItem(FPItem fpitem) override
    {
        record(QStringLiteral("setItem(%1)").arg(fpitem.id));
        if (!refuseItems)
            memory.insert(fpitem.id, fpitem);
        itemProgrammed(fpitem.id, !refuseItems);
    }
    void doOpenReceipt() override { record(QStringLiteral("openReceipt()")); }
    void doRegisterSale(int item, double quantity, double price, double discountPrice, double discountPercent) override
    {
        record(QStringLiteral("registerSale(%1,%2,%3,%4,%5)")
                   .arg(item)
                   .arg(quantity)
                   .arg(price)
                   .arg(discountPrice)
                   .arg(discountPercent));
    }
    void doRegisterPayment(double received, int type) override
    {
        record(QStringLiteral("registerPayment(%1,%2)").arg(received).arg(type));
    }
    void doCancelReceipt() override { record(QStringLiteral("cancelReceipt()")); }
    void doCloseReceipt() override { record(QStringLiteral("closeReceipt()")); }
    void doGetTaxRates() override
    {
        record(QStringLiteral("getTaxRates()"));
        // The model lives in the thread that created the printer.
        QMetaObject::invokeMethod(taxModel, "setTaxList", Qt::AutoConnection, Q_ARG(QList<double>, taxRates));
    }

private:
    void record(const QString &call)
    {
        QMutexLocker locker(&m_callsLock);
        calls.append(call);
    }
    mutable QMutex m_callsLock;
};
