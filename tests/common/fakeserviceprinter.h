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
    void test() override { serve(QStringLiteral("test()")); }
    void deposit(double amount) override { serve(QStringLiteral("deposit(%1)").arg(amount)); }
    void cancelAll() { serve(QStringLiteral("cancelAll()")); }
    void detailReportByDate(QDateTime from, QDateTime to) override
    {
        serve(QStringLiteral("detailReportByDate(%1,%2)").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    void detailReportByNumber(uint from, uint to) override
    {
        serve(QStringLiteral("detailReportByNumber(%1,%2)").arg(from).arg(to));
    }
    void sumReportByDate(QDateTime from, QDateTime to) override
    {
        serve(QStringLiteral("sumReportByDate(%1,%2)").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    }
    void sumReportByNumber(uint from, uint to) override
    {
        serve(QStringLiteral("sumReportByNumber(%1,%2)").arg(from).arg(to));
    }
    void openDrawer() override { serve(QStringLiteral("openDrawer()")); }
    void lastReceiptCopy() override { serve(QStringLiteral("lastReceiptCopy()")); }
    void xReport() override { serve(QStringLiteral("xReport()")); }
    void zReport() override { serve(QStringLiteral("zReport()")); }
    void xReportUser() { serve(QStringLiteral("xReportUser()")); }
    void zReportUser() { serve(QStringLiteral("zReportUser()")); }
    void deleteAllItems() override { serve(QStringLiteral("deleteAllItems()")); }
    void setDateTime() override { serve(QStringLiteral("setDateTime()")); }
    void verifyAllItems() { serve(QStringLiteral("verifyAllItems()")); }
    void setLogo() override { serve(QStringLiteral("setLogo()")); }
    void setHeader(QString header) { serve(QStringLiteral("setHeader(%1)").arg(header)); }
    void getHeader() override { serve(QStringLiteral("getHeader()")); }
    void setFooter(QString footer) { serve(QStringLiteral("setFooter(%1)").arg(footer)); }
    void getFooter() override { serve(QStringLiteral("getFooter()")); }
    // A model that takes header and footer lines: they stay as stored.
    void sendHeader(QString) override { }
    void sendFooter(QString) override { }
    void closeReceipt() override { serve(QStringLiteral("closeReceipt()")); }
    void cancelReceipt() override { serve(QStringLiteral("cancelReceipt()")); }
    void registerPayment(double received = 0, int type = 0) override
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
