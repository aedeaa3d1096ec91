#pragma once

#include <QMetaType>
#include <QSqlRecord>
#include <QString>

class PaymentTerminal;
class PaymentType;

// One payment of a receipt: its type, terminal and reference, the part of the receipt it covers and the money
// handed over. A plain value; the type and terminal belong to their lists.
class Payment
{
public:
    Payment() = default;

    double amount() const { return m_amount; }
    void setAmount(double amount);
    // Never less than the amount: a payment without a received sum received its amount.
    double received() const;
    double setReceived(double received);
    double change() const { return received() - amount(); }
    // The reference and the terminal its type requires are there.
    bool isValid() const;

    QSqlRecord record;
    PaymentType *paymentType = nullptr;
    PaymentTerminal *terminal = nullptr;
    QString reference;

private:
    double m_amount = 0;
    double m_received = 0;
};

Q_DECLARE_METATYPE(Payment)
