#include "paymenttypemodel.h"

#include "core/singleton.h"
#include "documents/documentslog.h"
#include "gui/resourceicon.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMutex>
#include <QThread>

PaymentTypeModel *PaymentTypeModel::one = nullptr;

PaymentTypeModel::PaymentTypeModel(QObject *parent)
    : SyncTableTemplate<PaymentType>(parent)
{
    setObjectName(QStringLiteral("PaymentTypeModel"));
}

PaymentTypeModel::~PaymentTypeModel()
{
    if (one == this)
        one = nullptr;
}

PaymentTypeModel *PaymentTypeModel::instance()
{
    return appThreadSingleton(one, [](PaymentTypeModel *model) { model->load(); });
}

void PaymentTypeModel::load()
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje vrsta placanja...";
    if (!loadRows(QStringLiteral("SELECT * FROM payment_type")))
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja vrsta placanja iz baze";
}

PaymentType *PaymentTypeModel::defaultPayment(PaymentType::FiscalType kind) const
{
    for (Record *row : rows) {
        auto *type = static_cast<PaymentType *>(row);
        if (type->fiscalId() == kind)
            return type;
    }
    qCCritical(lcDocuments) << objectName() << "Nije pronadjeno podrazumjevano placanje za " << int(kind)
                            << "Postavljam podrazumjevano na CASH";
    for (Record *row : rows) {
        auto *type = static_cast<PaymentType *>(row);
        if (type->fiscalId() == PaymentType::CASH)
            return type;
    }
    return nullptr;
}

void PaymentTypeModel::update(QJsonArray array)
{
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    qCDebug(lcDocuments) << objectName() << "json update" << array.size();
    QMap<int, Record *> map = recordsFromJson(array);
    updateMap(map);
}

QIcon PaymentTypeModel::icon(int fiscalKind)
{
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

QVariant PaymentTypeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const PaymentType *type = at(index.row());
    if (!type)
        return QVariant();
    if (role == Qt::DecorationRole)
        return icon(type->fiscalId());
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return type->id();
    case 1:
        return type->value(QStringLiteral("name"));
    case 2:
        return int(type->fiscalId());
    default:
        return QVariant();
    }
}
