#pragma once

#include "documents/paymenttype.h"
#include "sale/payment.h"

#include <QAbstractItemModel>
#include <QList>

// The payments of a receipt in entry order; a payment of the same type, terminal and reference as a row is
// merged into it. Sums by fiscal kind and by payment type flag.
class ReceiptPaymentsModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit ReceiptPaymentsModel(QObject *parent = nullptr);
    ~ReceiptPaymentsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    double sumOfPayment(PaymentType::FiscalType kind) const;
    // The payments whose type has the flag column set.
    double sumOfPayment(const QString &flag) const;
    double receivedSum() const;
    double paymentSum() const;
    double changeSum() const;

    const QList<Payment> &payments() const { return m_payments; }

signals:
    void paymentsChanged();

public slots:
    void emitDataChanged(QModelIndex &topLeft, QModelIndex &bottomRight);
    void append(Payment payment);
    // After the others, never merged into an earlier payment of the same type.
    void appendSeparate(Payment payment);
    // Before the others, never merged.
    void prependSeparate(Payment payment);
    // False, with nothing removed, for a range outside the list.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool contains(PaymentType::FiscalType kind) const;
    // False when the first payment is of the kind; true otherwise, also for an empty list.
    bool indexOf(PaymentType::FiscalType kind) const;

private:
    QList<Payment> m_payments;
};
