#pragma once

#include "documents/paymenttype.h"
#include "documents/typelisttemplate.h"

#include <QIcon>
#include <QJsonArray>

// The process-wide list of payment types, in id order, merged with the server's snapshots.
class PaymentTypeModel : public TypeListTemplate<PaymentType, PaymentTypeModel>
{
    Q_OBJECT

public:
    explicit PaymentTypeModel(QObject *parent = nullptr);

    static PaymentTypeModel *one;

    // Reloads every row of table payment_type; a failed query changes nothing.
    void load();
    // The first type of the kind, else (logged) the first cash type; null when there is none either.
    PaymentType *defaultPayment(PaymentType::FiscalType kind) const;

    // The icon of a fiscal kind; any unknown kind shows as cash.
    static QIcon icon(int fiscalKind);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // Column 1 the name, 2 the fiscal kind.
    static QVariant shown(const PaymentType &type, int column);
    static QIcon iconOf(const PaymentType &type) { return icon(type.fiscalId()); }

public slots:
    // Merges the server's types and queues their writes for dbSaveErrorCount. Called from another thread it
    // runs on the model's own thread and returns when done, so that thread must not be waiting for the caller.
    void update(QJsonArray array);
};
