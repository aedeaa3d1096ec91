/*
 * Holds one document's payments and splits the money received into amounts and change. load
 * replaces the rows and then passes the document's id to them, while new payments come through
 * merge, which folds cash into the row found by cashRow. merge then derives the amounts afresh
 * from the received sums, so an amount set by hand before it is lost. The sums and checks read the
 * rows directly and keep no running totals.
 */
#include "documentpaymentmodel.h"

#include "catalogue/subjectmodel.h"
#include "core/money.h"
#include "documents/childrows.h"
#include "documents/documentslog.h"
#include "documents/paymentsmodel.h"
#include "documents/paymentterminal.h"

#include <QFont>

DocumentPaymentModel::DocumentPaymentModel(QObject *parent)
    : SyncTableTemplate<DocumentPayment>(parent)
{
    setObjectName(QStringLiteral("DocumentPaymentModel"));
}

DocumentPaymentModel::~DocumentPaymentModel() = default;

void DocumentPaymentModel::load(int documentId)
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje placanja za dokument " << documentId;
    // The joined column makes the type's remote id part of each loaded payment record, next to the
    // payment's own columns.
    if (!loadRows(QStringLiteral("SELECT p.*, pt.remote_id as payment_type_remote_id FROM payment p INNER JOIN "
                                 "payment_type pt ON p.payment_type_id = pt.id where p.document_id=")
                  + QString::number(documentId))) {
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja placanja (dokument) iz baze";
        return;
    }
    // After the rows are replaced: the rows let go must not be moved to this document.
    setDocumentId(documentId);
}

void DocumentPaymentModel::setDocumentId(int documentId)
{
    ChildRows::setDocumentId(*this, m_documentId, documentId);
}

DocumentPayment *DocumentPaymentModel::cashRow() const
{
    for (Record *row : rows) {
        auto *payment = static_cast<DocumentPayment *>(row);
        const PaymentType *type = payment->paymentType();
        // Goes by the looked-up type, so a payment whose type is not in the list is not taken for
        // cash.
        if (type && type->fiscalId() == PaymentType::CASH)
            return payment;
    }
    return nullptr;
}

void DocumentPaymentModel::merge(DocumentPayment *dp)
{
    // A target of 0 switches the change off: the amounts simply equal the received sums.
    merge(dp, 0);
}

void DocumentPaymentModel::merge(DocumentPayment *dp, double target)
{
    DocumentPayment *cash = cashRow();
    if (dp) {
        const PaymentType *type = dp->paymentType();
        // Just the received sum of the second cash payment is kept; its other values go with it.
        // The caller must not use the pointer after the call.
        if (cash && type && type->fiscalId() == PaymentType::CASH) {
            cash->setReceived(cash->received() + dp->received());
            delete dp;
        } else {
            add(dp);
            // A first cash payment becomes the cash row at once, so that change can be given from
            // it below.
            if (!cash && type && type->fiscalId() == PaymentType::CASH)
                cash = dp;
        }
    }

    beginResetModel();
    // Starting again from the received sums undoes the change of an earlier merge, so repeated
    // merges do not subtract it twice.
    for (Record *row : qAsConst(rows)) {
        auto *payment = static_cast<DocumentPayment *>(row);
        payment->setAmount(payment->received());
    }
    if (target > 0) {
        // With a target of 42.50, a card payment of 20 and cash of 30, 50 is received and the
        // surplus is 7.50. The cash amount drops to 22.50, and the amounts again add up to 42.50.
        const double surplus = received() - target;
        if (Money::isSurplus(surplus)) {
            // The comparison is strict, so the cash amount stays above 0. Cash of 5 with a surplus
            // of 5 gives no change: the case is logged and the amounts stay as received, above the
            // target.
            if (cash && cash->received() > surplus) {
                cash->setAmount(cash->received() - surplus);
                qCDebug(lcDocuments) << objectName() << "Proracunat kusur " << surplus;
            } else if (cash) {
                qCCritical(lcDocuments) << objectName() << "Nema dovoljno gotivine " << cash->received() << " za kusur "
                                        << surplus;
            } else {
                qCCritical(lcDocuments) << objectName() << "Nema gotivine u plaćanjima za proračunat kusur " << surplus;
            }
        }
    }
    endResetModel();
}

double DocumentPaymentModel::requirementSum(const QString &flag) const
{
    double sum = 0;
    for (Record *row : rows) {
        auto *payment = static_cast<DocumentPayment *>(row);
        const PaymentType *type = payment->paymentType();
        // A type without the flag's column counts as not having it set, and a payment of unknown
        // type adds nothing.
        if (type && type->contains(flag) && type->value(flag).toBool())
            sum += payment->amount();
    }
    return sum;
}

bool DocumentPaymentModel::contains(PaymentType::FiscalType kind) const
{
    for (Record *row : rows) {
        // Reads the kind stored in the payment, so unlike cashRow it needs no type from the list.
        if (static_cast<DocumentPayment *>(row)->fiscalId() == kind)
            return true;
    }
    return false;
}

double DocumentPaymentModel::amount() const
{
    double sum = 0;
    for (Record *row : rows)
        sum += static_cast<DocumentPayment *>(row)->amount();
    return sum;
}

double DocumentPaymentModel::received() const
{
    double sum = 0;
    for (Record *row : rows)
        sum += static_cast<DocumentPayment *>(row)->received();
    return sum;
}

void DocumentPaymentModel::dbDetach()
{
    ChildRows::detach(*this, QStringLiteral("document_id"));
}

int DocumentPaymentModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant DocumentPaymentModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return QStringLiteral("vrsta");
    case 1:
        return QStringLiteral("iznos");
    case 2:
        return QStringLiteral("kusur");
    default:
        return QVariant();
    }
}

QVariant DocumentPaymentModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const DocumentPayment *payment = at(index.row());
    if (!payment)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0) {
            const PaymentType *type = payment->paymentType();
            QString text = type ? type->name() : QString();
            // Terminal, reference and guarantor each start a new line of the cell, and those the
            // payment lacks are left out.
            if (const PaymentTerminal *terminal = payment->terminal())
                text += QStringLiteral(", \n") + terminal->name();
            if (!payment->reference().isEmpty())
                text += QStringLiteral(", \nreferenca: ") + payment->reference();
            if (const Subject *guarantor = payment->guarantor())
                text += QStringLiteral(", \ngarant: ") + guarantor->name();
            return text;
        }
        if (column == 1)
            return QString::number(payment->received(), 'f', 2);
        // A payment without change leaves the cell empty instead of showing 0.00.
        if (column == 2 && payment->change() != 0)
            return QString::number(payment->change(), 'f', 2);
        return QVariant();
    case Qt::DecorationRole:
        if (column == 0) {
            const PaymentType *type = payment->paymentType();
            // An unknown type is no kind of the list: the list's unknown row.
            const int kind = type ? int(type->fiscalId()) : -1;
            // The fiscal kind serves as the row number, so the order of that list has to follow
            // the values of FiscalType.
            return PaymentsModel::instance()->data(PaymentsModel::instance()->index(kind), Qt::DecorationRole);
        }
        return QVariant();
    case Qt::FontRole:
        return QFont();
    case Qt::TextAlignmentRole:
        return column == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}
