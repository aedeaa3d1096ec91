/*
 * Serves a fixed list of payment kind names and icons in which the row number is itself the
 * PaymentType fiscal value, so rows and enum must change together.
 */
#include "paymentsmodel.h"

#include "core/singleton.h"
#include "core/workerthread.h"
#include "documents/paymenttypemodel.h"

PaymentsModel *PaymentsModel::one = nullptr;

PaymentsModel::PaymentsModel(QObject *parent)
    : QAbstractListModel(parent)
{
    setObjectName(QStringLiteral("PaymentsModel"));
}

PaymentsModel *PaymentsModel::instance()
{
    // The second function moves the model to the application's thread, so its thread does not
    // depend on who asked first.
    return ownedSingleton(
        one, ServiceOwner::Lasting, [] { return new PaymentsModel(); },
        [](PaymentsModel *model) { WorkerThread::toApplicationThread(model); });
}

int PaymentsModel::rowCount(const QModelIndex &) const
{
    // CASH is 0 and TRANSFER 4, which makes five rows.
    return 5;
}

QVariant PaymentsModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (row) {
        case PaymentType::CASH:
            return QStringLiteral("Gotovina");
        case PaymentType::CREDIT:
            return QStringLiteral("Kredit");
        case PaymentType::CHEQUE:
            return QStringLiteral("Ček");
        case PaymentType::CARD:
            return QStringLiteral("Kartica");
        case PaymentType::TRANSFER:
            return QStringLiteral("Virman-Odloženo");
        default:
            return QStringLiteral("Nepoznato");
        }
    case Qt::DecorationRole:
        // An unknown row gets the cash icon here, although its text says unknown.
        return PaymentTypeModel::icon(row);
    default:
        return QVariant();
    }
}
