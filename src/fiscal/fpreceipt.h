#pragma once

#include "fiscal/fpitem.h"
#include "fiscal/fppayment.h"
#include "fiscal/fpsale.h"
#include "fiscal/fpuser.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

// One sale on its way to a fiscal printer: lines, payments, operator and the progress flags of the printer's
// queue. The filler owns it and reuses it after clear(); a printer only points to it while it is queued.
class FPReceipt : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool queued READ isQueued WRITE setQueued NOTIFY queuedChanged)
    Q_PROPERTY(bool printing READ isPrinting WRITE setPrinting NOTIFY printingChanged)
    Q_PROPERTY(int fiscalId READ fiscalId WRITE setFiscalId NOTIFY fiscalIdChanged)

public:
    explicit FPReceipt(QObject *parent = nullptr);

    bool isQueued() const { return m_queued; }
    bool isPrinting() const { return m_printing; }
    int fiscalId() const { return m_fiscalId; }

    void clear();
    // Text lines (item 0 or less) do not count.
    double salesSum() const;
    // A payment of 0 pays the sales sum.
    double paymentsSum() const;
    // The payments as a printer registers them: summed per type, from the highest type down; the lowest type
    // registers 0 (pays the rest) unless change is given.
    QList<QPair<int, double>> paymentsByType() const;
    static QList<QPair<int, double>> paymentsByType(const QMap<int, double> &byType, bool change);

    // The document printed; 0 for a receipt without document.
    unsigned int id = 0;
    QString code;
    bool fiscal = true;
    FPUser user;
    QList<FPSale> sales;
    QList<FPPayment> payments;
    QMap<int, FPItem> items;
    // Set by the printer: the moment (Clock::elapsed) from which a queued receipt's time-out runs.
    qint64 waitingSince = 0;
    // Set by the printer when the receipt fails: the printer's error text at that moment.
    QString error;
    // Failed while the printer may have printed it: the printer finds out and announces the outcome.
    bool unresolved = false;

signals:
    void completed();
    void failed();
    void queuedChanged(bool queued);
    void fiscalIdChanged(int fiscalId);
    void printingChanged(bool printing);

public slots:
    void setQueued(bool queued);
    void setPrinting(bool printing);
    void setFiscalId(int fiscalId);
    void notifyCompleted();
    void notifyFailed();

private:
    bool m_queued = false;
    bool m_printing = false;
    int m_fiscalId = 0;
};
