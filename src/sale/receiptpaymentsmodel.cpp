/*
 * Holds the payments of a receipt and sums them by kind, by flag or as a whole. append() merges a
 * payment into a matching row, while appendSeparate() and prependSeparate() give it a row of its
 * own. Each change to the list ends with paymentsChanged(), sent after the model's own signals, so
 * a listener that asks for the sums finds the list complete. The sums are computed from the list
 * on each call.
 */
#include "receiptpaymentsmodel.h"

#include "documents/paymentsmodel.h"
#include "documents/paymentterminal.h"

#include <QFont>

ReceiptPaymentsModel::ReceiptPaymentsModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    // Registers Payment with Qt's type system, which queued signals and slots need to carry it.
    qRegisterMetaType<Payment>();
}

ReceiptPaymentsModel::~ReceiptPaymentsModel() = default;

int ReceiptPaymentsModel::rowCount(const QModelIndex &) const
{
    return m_payments.size();
}

int ReceiptPaymentsModel::columnCount(const QModelIndex &) const
{
    return 4;
}

QModelIndex ReceiptPaymentsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_payments.size() || column < 0 || column >= 4)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ReceiptPaymentsModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

QVariant ReceiptPaymentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return QStringLiteral("vrsta");
    case 1:
        return QStringLiteral("uplata");
    case 2:
        return QStringLiteral("kusur");
    case 3:
        return QStringLiteral("iznos");
    default:
        return QVariant();
    }
}

QVariant ReceiptPaymentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_payments.size())
        return QVariant();
    const Payment &payment = m_payments.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: {
            // Type, terminal and reference are the three things append() compares, so two rows
            // with the same text here usually come from appendSeparate() or prependSeparate().
            QString text = payment.paymentType ? payment.paymentType->name() : QString();
            if (payment.terminal)
                text += QStringLiteral(", \n") + payment.terminal->name();
            if (!payment.reference.isEmpty())
                text += QStringLiteral(", \nreferenca: ") + payment.reference;
            return text;
        }
        case 1:
            return QString::number(payment.received(), 'f', 2);
        case 2:
            // No change leaves the cell empty instead of showing 0.00.
            return payment.change() == 0 ? QVariant() : QString::number(payment.change(), 'f', 2);
        case 3:
            return QString::number(payment.amount(), 'f', 2);
        default:
            return QVariant();
        }
    case Qt::DecorationRole:
        if (column != 0)
            return QVariant();
        // The icon comes from PaymentsModel, looked up by the number of the fiscal type; a payment
        // without a type asks with -1.
        return PaymentsModel::instance()->data(
            PaymentsModel::instance()->index(payment.paymentType ? int(payment.paymentType->fiscalId()) : -1),
            Qt::DecorationRole);
    case Qt::FontRole: {
        QFont font;
        if (column == 3)
            font.setBold(true);
        return font;
    }
    case Qt::TextAlignmentRole:
        return column == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

void ReceiptPaymentsModel::emitDataChanged(QModelIndex &topLeft, QModelIndex &bottomRight)
{
    emit dataChanged(topLeft, bottomRight);
}

// Merges into the first row with the same terminal, type and reference; when none matches, the
// payment gets a new row. The merged row is built in the by-value parameter, so anything else a
// payment carries comes from the new one.
void ReceiptPaymentsModel::append(Payment payment)
{
    for (int row = 0; row < m_payments.size(); ++row) {
        const Payment &held = m_payments.at(row);
        if (held.terminal != payment.terminal || held.paymentType != payment.paymentType
            || held.reference != payment.reference)
            continue;
        // Both received sums before the amounts are added: each counts its own amount when nothing was received.
        const double received = held.received() + payment.received();
        // Held 10 with 20 received, plus 5 with nothing received, gives an amount of 15 and 25
        // received, so 10 in change. Had the amount been set first, the new payment would have
        // counted 15 as received and the sum would be 35.
        payment.setAmount(held.amount() + payment.amount());
        payment.setReceived(received);
        // Comes last, because held refers to this same row and would no longer give the old
        // values.
        m_payments[row] = payment;
        // Column 0 shows the type, terminal and reference, which matched, so just the sums need a
        // repaint.
        for (int column = 1; column <= 3; ++column) {
            // A named variable, since emitDataChanged() takes non-const references and a temporary
            // cannot bind to them.
            QModelIndex cell = index(row, column);
            emitDataChanged(cell, cell);
        }
        emit paymentsChanged();
        return;
    }
    appendSeparate(payment);
}

void ReceiptPaymentsModel::appendSeparate(Payment payment)
{
    beginInsertRows(QModelIndex(), m_payments.size(), m_payments.size());
    m_payments.append(payment);
    endInsertRows();
    emit paymentsChanged();
}

// The new payment becomes row 0, the one indexOf() looks at.
void ReceiptPaymentsModel::prependSeparate(Payment payment)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_payments.prepend(payment);
    endInsertRows();
    emit paymentsChanged();
}

bool ReceiptPaymentsModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // A range that reaches past the end is refused whole, not shortened: with 3 payments, row 2
    // and count 2 remove nothing.
    if (parent.isValid() || row < 0 || count < 1 || row + count > m_payments.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // The same row is removed each time, as the later payments move up into it.
    for (int i = 0; i < count; ++i)
        m_payments.removeAt(row);
    endRemoveRows();
    emit paymentsChanged();
    return true;
}

bool ReceiptPaymentsModel::contains(PaymentType::FiscalType kind) const
{
    for (const Payment &payment : m_payments) {
        if (payment.paymentType && payment.paymentType->fiscalId() == kind)
            return true;
    }
    return false;
}

// Looks at the first payment alone: false when it is of this kind, true when it is of another
// kind, has no type or the list is empty. A match further down does not count; contains() searches
// the whole list.
bool ReceiptPaymentsModel::indexOf(PaymentType::FiscalType kind) const
{
    if (m_payments.isEmpty() || !m_payments.first().paymentType)
        return true;
    return m_payments.first().paymentType->fiscalId() != kind;
}

double ReceiptPaymentsModel::sumOfPayment(PaymentType::FiscalType kind) const
{
    double sum = 0;
    for (const Payment &payment : m_payments) {
        // Payments without a type are left out here but are part of paymentSum(), so the sums by
        // kind can come to less than the whole.
        if (payment.paymentType && payment.paymentType->fiscalId() == kind)
            sum += payment.amount();
    }
    return sum;
}

// The flag is the name of a field of the payment type; payments whose type has it set to true are
// added up.
double ReceiptPaymentsModel::sumOfPayment(const QString &flag) const
{
    double sum = 0;
    for (const Payment &payment : m_payments) {
        if (payment.paymentType && payment.paymentType->value(flag).toBool())
            sum += payment.amount();
    }
    return sum;
}

double ReceiptPaymentsModel::receivedSum() const
{
    double sum = 0;
    // A payment with nothing received counts with its own amount, so it adds no change in
    // changeSum().
    for (const Payment &payment : m_payments)
        sum += payment.received();
    return sum;
}

double ReceiptPaymentsModel::paymentSum() const
{
    double sum = 0;
    for (const Payment &payment : m_payments)
        sum += payment.amount();
    return sum;
}

double ReceiptPaymentsModel::changeSum() const
{
    // 20 received for payments of 15 gives 5 to hand back.
    return receivedSum() - paymentSum();
}
