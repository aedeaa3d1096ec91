#pragma once

#include "sale/receiptitem.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class FiscalPrinter;

// Turns the sale records a fuel dispenser prints into fiscal receipts: frames each record ("d", quantity, "*",
// fuel key, "+", ignored text, "!!!"), sells the catalogue item bound to the key and hands the saved receipt to
// the fiscal printer.
class FuelLogger : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString printer READ printer WRITE setPrinter NOTIFY printerChanged)
    Q_PROPERTY(QString homeId READ homeId WRITE setHomeId NOTIFY homeIdChanged)

public:
    Q_INVOKABLE explicit FuelLogger(QObject *parent = nullptr);
    // Receipts still at the printer outlive the logger: the printer's thread uses them until it is done.
    ~FuelLogger() override;

    QString printer() const { return m_printerPath; }
    QString homeId() const { return m_homeId; }
    // Where the framer stands: 0 outside a record, 1 inside, 2 and 3 after one and two "!".
    int state() const { return m_state; }
    QString buffer() const { return m_buffer; }
    bool hasFuel(const QString &fuel) const { return m_fuel.contains(fuel); }

signals:
    void printerChanged(QString arg);
    void homeIdChanged(QString arg);

public slots:
    void setPrinter(QString arg);
    void setHomeId(QString arg);
    void addFuelItem(QString fuel, int item);
    void read(QByteArray data);
    void readChar(char ch);
    void processData(QString data);

private:
    QMap<QString, ReceiptItem> m_fuel;
    QString m_buffer;
    int m_state = 0;
    QString m_printerPath;
    // Guarded: a printer destroyed after binding reads as none.
    QPointer<FiscalPrinter> m_printer;
    QString m_homeId;
};
