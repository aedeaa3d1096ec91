/*
 * Loads and merges the payment types, finds the one to use for a fiscal kind and supplies the cell
 * values and icons for display. Loading, merging and the shared instance rest on the list
 * template; what is added here is specific to payments.
 */
#include "paymenttypemodel.h"

#include "documents/documentslog.h"
#include "gui/resourceicon.h"

PaymentTypeModel *PaymentTypeModel::one = nullptr;

PaymentTypeModel::PaymentTypeModel(QObject *parent)
    : TypeListTemplate(QStringLiteral("PaymentTypeModel"), parent)
{
}

void PaymentTypeModel::load()
{
    loadList(QStringLiteral("SELECT * FROM payment_type"), "Učitavanje vrsta placanja...",
             "Greska ucitavanja vrsta placanja iz baze");
}

PaymentType *PaymentTypeModel::defaultPayment(PaymentType::FiscalType kind) const
{
    // The first match in list order wins when several types share a kind.
    for (Record *row : rows) {
        auto *type = static_cast<PaymentType *>(row);
        if (type->fiscalId() == kind)
            return type;
    }
    qCCritical(lcDocuments) << objectName() << "Nije pronadjeno podrazumjevano placanje za " << int(kind)
                            << "Postavljam podrazumjevano na CASH";
    // Reached only when the wanted kind has no type. If that kind was cash itself, this search
    // fails as well and the caller gets null, which it must check for.
    for (Record *row : rows) {
        auto *type = static_cast<PaymentType *>(row);
        if (type->fiscalId() == PaymentType::CASH)
            return type;
    }
    return nullptr;
}

void PaymentTypeModel::update(QJsonArray array)
{
    mergeSnapshot(array);
}

QIcon PaymentTypeModel::icon(int fiscalKind)
{
    // Takes a plain int so that PaymentsModel can pass its row number, -1 for an invalid index
    // included.
    switch (fiscalKind) {
    case PaymentType::CREDIT:
        return Gui::resourceIcon(QStringLiteral(":/RES/Calendar.png"));
    case PaymentType::CHEQUE:
        return Gui::resourceIcon(QStringLiteral(":/RES/Cheque.png"));
    case PaymentType::CARD:
        return Gui::resourceIcon(QStringLiteral(":/RES/Visa.png"));
    case PaymentType::TRANSFER:
        return Gui::resourceIcon(QStringLiteral(":/RES/Stamp.png"));
    default:
        return Gui::resourceIcon(QStringLiteral(":/RES/Money.png"));
    }
}

int PaymentTypeModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant PaymentTypeModel::shown(const PaymentType &type, int column)
{
    // Column 0 has no value here, although columnCount includes it.
    switch (column) {
    case 1:
        return type.value(QStringLiteral("name"));
    case 2:
        return int(type.fiscalId());
    default:
        return QVariant();
    }
}
