#pragma once

#include "fakejournalprinter.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>

// A fake printer for the service form and the printer menu: every slot they reach is recorded with the thread
// it ran in, under a lock, so a test may read the record while the printer runs in a thread of its own.
// Slots the base does not let a driver override are stood in for by name, which is how the form and the menu
// connect. Header and footer lines are taken as sent.
class FakeServicePrinter : public FakeJournalPrinter
{
    Q_OBJECT

public:
    using FakeJournalPrinter::FakeJournalPrinter;

    QStringList served() const
    {
        QMutexLocker lock(&m_mutex);
        return m_served;
    }
    // True when every recorded slot ran in the given thread.
    bool servedIn(QThread *thread) const
    {
        QMutexLocker lock(&m_mutex);
        for (QThread *one : m_threads) {
            if (one != thread)
                return false;
        }
        return true;
    }
    void clearServed()
    {
        QMutexLocker lock(&m_mutex);
        m_served.clear();
        m_threads.clear();
    }

public slots:
    void doTest() override { serve(QStringLiteral("test()")); }
    void doDeposit(double amount) override { serve(QStringLiteral("deposit(%1)").arg(amount)); }
    void cancelAll() { serve(QStringLiteral("cancelAll()")); }
    void doDetailReportByDate(QDateTime from, QDateTime to) override
    {
        serve(QStringLiteral("detailReportByDate(%1,%2)").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    void doDetailReportByNumber(uint from, uint to) override
    {
        serve(QStringLiteral("detailReportByNumber(%1,%2)").arg(from).arg(to));
    }
    void doSumReportByDate(QDateTime from, QDateTime to) override
    {
        serve(QStringLiteral("sumReportByDate(%1,%2)").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    void doSumReportByNumber(uint from, uint to) override
    {
        serve(QStringLiteral("sumReportByNumber(%1,%2)").arg(from).arg(to));
    }
    void doOpenDrawer() override { serve(QStringLiteral("openDrawer()")); }
    void doLastReceiptCopy() override { serve(QStringLiteral("lastReceiptCopy()")); }
    void doXReport() override { serve(QStringLiteral("xReport()")); }
    void doZReport() override { serve(QStringLiteral("zReport()")); }
    void xReportUser() { serve(QStringLiteral("xReportUser()")); }
    void zReportUser() { serve(QStringLiteral("zReportUser()")); }
    void doDeleteAllItems() override { serve(QStringLiteral("deleteAllItems()")); }
    void doSetDateTime() override { serve(QStringLiteral("setDateTime()")); }
    void verifyAllItems() { serve(QStringLiteral("verifyAllItems()")); }
    void doSetLogo() override { serve(QStringLiteral("setLogo()")); }
    void setHeader(QString header) { serve(QStringLiteral("setHeader(%1)").arg(header)); }
    void doGetHeader() override { serve(QStringLiteral("getHeader()")); }
    void setFooter(QString footer) { serve(QStringLiteral("setFooter(%1)").arg(footer)); }
    void doGetFooter() override { serve(QStringLiteral("getFooter()")); }
    // A model that takes header and footer lines: they stay as stored.
    void doSendHeader(QString) override { }
    void doSendFooter(QString) override { }
    void doCloseReceipt() override { serve(QStringLiteral("closeReceipt()")); }
    void doCancelReceipt() override { serve(QStringLiteral("cancelReceipt()")); }
    void doRegisterPayment(double received, int type) override
    {
        serve(QStringLiteral("registerPayment(%1,%2)").arg(received).arg(type));
    }

private:
    void serve(const QString &call)
    {
        QMutexLocker lock(&m_mutex);
        m_served.append(call);
        m_threads.append(QThread::currentThread());
    }

    mutable QMutex m_mutex;
    QStringList m_served;
    QList<QThread *> m_threads;
};
