#pragma once

#include "fiscal/fiscalprinter.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class Receipt;

// Base of the objects that take receipts from an outside system over a byte stream and print them on one
// fiscal printer. Named like a byte-stream device: its port's received feeds read, its sent feeds the port's
// write. With a port that numbers its clients (readFrom / sentTo), the answer goes to the sender alone.
class FiscalImport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString printer READ printer WRITE setPrinter NOTIFY printerChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError WRITE setLastError NOTIFY lastErrorChanged)

public:
    explicit FiscalImport(QObject *parent = nullptr);

    QString printer() const { return m_printerPath; }
    bool busy() const { return m_busy; }
    QString lastError() const { return m_lastError; }
    Receipt *receipt() const { return m_receipt; }
    FiscalPrinter *fiscalPrinter() const { return m_printer; }
    QMap<int, int> paymentMap() const { return m_paymentMap; }
    // A receipt has been handed to the printer and its outcome has not come back yet.
    bool waiting() const { return m_waiting; }

signals:
    void printerChanged(QString printer);
    void received(QByteArray data);
    void sent(QByteArray data);
    void busyChanged(bool busy);
    void lastErrorChanged(QString lastError);
    // The answer for the client whose request is being handled, when it came through readFrom.
    void sentTo(QByteArray data, qulonglong client);

public slots:
    virtual void receiptCompleted() = 0;
    virtual void receiptFailed() = 0;
    virtual void read(QByteArray data) = 0;
    void write(QByteArray data);
    void setPrinter(QString printer);
    void setBusy(bool busy);
    void setLastError(QString lastError);
    // A chunk from the numbered client of a port: answers of this request go to that client.
    void readFrom(QByteArray data, qulonglong client);

protected:
    // Converts the receipt and hands it to the printer; the import waits until the receipt's outcome.
    void handOver();

    Receipt *m_receipt = nullptr;
    QPointer<FiscalPrinter> m_printer;
    QMap<int, int> m_paymentMap;
    // The client the current request came from; 0 when it came through read.
    qulonglong m_client = 0;

private:
    void outcomeAnswered();

    bool m_waiting = false;
    QString m_printerPath;
    bool m_busy = false;
    QString m_lastError;
};
