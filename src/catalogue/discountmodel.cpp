/*
 * Keeps the discounts as a flat table filled from two sources: a full read of the local table and
 * a merge of the server's JSON. Both go through the base template, whose rows data() reads by
 * at(). One shared instance loads itself when first asked for; its proxy for today's discounts is
 * made on demand and deleted with it.
 */
#include "discountmodel.h"

#include "catalogue/cataloguelog.h"
#include "catalogue/discountmodelfiltered.h"
#include "core/singleton.h"
#include "database/baza.h"
#include "database/sqlquery.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QMutex>
#include <QSqlRecord>
#include <QThread>

DiscountModel *DiscountModel::one = nullptr;

DiscountModel::DiscountModel(QObject *parent)
    : SyncTableTemplate<Discount>(parent)
{
    setObjectName(QStringLiteral("DiscountModel"));
}

DiscountModel::~DiscountModel()
{
    // The proxy goes first: it must not see the rows go.
    delete filteredModel;
    filteredModel = nullptr;
    // A model made apart from the shared one leaves the shared pointer alone.
    if (one == this)
        one = nullptr;
}

DiscountModel *DiscountModel::instance()
{
    return appThreadSingleton(one, [](DiscountModel *model) { model->load(); });
}

void DiscountModel::load()
{
    qCDebug(lcCatalogue) << objectName() << "Učitavanje popusta...";
    if (!loadRows(QStringLiteral("SELECT * FROM discount")))
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja popusta iz baze";
}

void DiscountModel::update(QJsonArray array)
{
    // Off the model's thread the call is passed over with its own copy of the array and update()
    // runs again there; that second run gets false here and does the merge.
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    QMap<int, Record *> map = recordsFromJson(array);
    updateMap(map);
}

QSortFilterProxyModel *DiscountModel::filterModel()
{
    if (!filteredModel)
        filteredModel = new DiscountModelFiltered(this);
    return filteredModel;
}

int DiscountModel::columnCount(const QModelIndex &) const
{
    return 8;
}

QVariant DiscountModel::data(const QModelIndex &index, int role) const
{
    const Discount *discount = at(index.row());
    if (!discount || role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return discount->id();
    case 1:
        return discount->name();
    case 2:
        return discount->value(QStringLiteral("percent"));
    case 3:
        return discount->value(QStringLiteral("amount"));
    case 4:
        return discount->value(QStringLiteral("edit"));
    case 5:
        return discount->value(QStringLiteral("type"));
    case 6:
        return discount->value(QStringLiteral("reference"));
    case 7:
        // Worked out from the clock at each read, not a stored column.
        return discount->isActive();
    default:
        return QVariant();
    }
}
