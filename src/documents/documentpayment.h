#pragma once

#include "database/record.h"

class PaymentTerminal;
class PaymentType;
class Subject;

// One payment of a document: what the customer handed over (received) and what it pays of the document (the
// amount); a row of table payment.
class DocumentPayment : public Record
{
public:
    DocumentPayment();
    ~DocumentPayment() override;

    double amount() const;
    void setAmount(double amount);
    // NULL reads as 0.
    double received() const;
    void setReceived(double received);
    double change() const;

    // Looked up by id in the process-wide list each time; null for none or an unknown id.
    PaymentType *paymentType() const;
    // Stores the type's id and its fiscal kind.
    void setPaymentType(PaymentType *type);
    int fiscalId() const;

    PaymentTerminal *terminal() const;
    // 0 stores NULL.
    void setTerminalId(int terminalId);
    QString reference() const;
    // An empty text stores NULL.
    void setReference(const QString &reference);
    Subject *guarantor() const;
    // 0 stores NULL.
    void setGuarantorId(int guarantorId);

    // Carries what its type requires: a reference, a terminal, a guarantor. A payment without a known type is.
    bool isValid() const;
};

QDebug operator<<(QDebug debug, const DocumentPayment &payment);
