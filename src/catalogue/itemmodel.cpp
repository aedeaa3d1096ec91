/*
 * Holds the catalogue in memory, fills it from the local table and the server's JSON, and hands
 * out fiscal article numbers. The counter follows the highest number seen, so both ways in raise
 * it before their rows reach the model. Items draw from it through Item::fiscalId(), which comes
 * back to the shared instance and its lock. Loading, searching by fiscal number and showing the
 * fiscal column can therefore write to the database.
 */
#include "itemmodel.h"

#include "catalogue/cataloguelog.h"
#include "core/singleton.h"
#include "database/baza.h"
#include "database/sqlquery.h"
#include "gui/resourceicon.h"

#include <QCoreApplication>
#include <QIcon>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSqlRecord>
#include <QThread>

ItemModel *ItemModel::one = nullptr;

ItemModel::ItemModel(QObject *parent)
    : SyncTableTemplate<Item>(parent)
{
    setObjectName(QStringLiteral("ItemModel"));
}

ItemModel::~ItemModel()
{
    if (one == this)
        one = nullptr;
}

ItemModel *ItemModel::instance()
{
    return appThreadSingleton(one, [](ItemModel *model) { model->loadTable(); });
}

void ItemModel::loadTable()
{
    SqlQuery query(Baza::instance()->threadConnection());
    if (!query.exec(QStringLiteral("SELECT * FROM item"))) {
        qCCritical(lcCatalogue) << objectName() << "Greska ucitavanja artikala iz baze";
        return;
    }
    qCDebug(lcCatalogue) << objectName() << "Učitavanje artikala... " << query.size();
    // The records are gathered outside the model, whose own rows stay as they are until setMap().
    QMap<int, Record *> map;
    QList<Item *> readOrder;
    int highest = 0;
    while (query.next()) {
        auto *item = new Item();
        item->loadRecord(query.record());
        highest = qMax(highest, item->value(QStringLiteral("fiscal_id")).toInt());
        // A repeated id keeps the later row. The earlier one must leave readOrder before it is
        // deleted, or the numbering loop below would touch freed memory.
        if (Record *earlier = map.value(item->id())) {
            readOrder.removeOne(static_cast<Item *>(earlier));
            delete earlier;
        }
        map.insert(item->id(), item);
        readOrder.append(item);
    }
    // The whole table is read before the first number is given, because a later row may already
    // hold the number that would come next. For stored numbers 7, none, 12, none the counter goes
    // to 12 and the two items get 13 and 14 in read order.
    raiseFiscalId(highest);
    // fiscalId() asks for the shared instance, which is set in one before it loads, so the first
    // load does not start another.
    for (Item *item : qAsConst(readOrder))
        item->fiscalId();
    setMap(map);
    QMutexLocker lock(&fiscalIdLock);
    qCDebug(lcCatalogue) << objectName() << "Max fiscal id" << maxFiscalId;
}

int ItemModel::nextFiscalId()
{
    QMutexLocker lock(&fiscalIdLock);
    // Raised first, then returned: the counter starts at 1, so with no numbers seen the first one
    // given is 2.
    return ++maxFiscalId;
}

void ItemModel::raiseFiscalId(int number)
{
    QMutexLocker lock(&fiscalIdLock);
    // The counter is never lowered here; a reload or merge carrying smaller numbers leaves it
    // where it is.
    maxFiscalId = qMax(maxFiscalId, number);
}

void ItemModel::loadJson(QJsonArray array)
{
    if (handedToOwnThread([this, array] { loadJson(array); }))
        return;
    QMap<int, Record *> map;
    int highest = 0;
    for (const QJsonValue &element : qAsConst(array)) {
        auto *item = new Item();
        item->loadJsonObject(element.toObject());
        // The last element of an id wins; for a new id this deletes null, which does nothing.
        delete map.value(item->id());
        map.insert(item->id(), item);
    }
    // Taken after the duplicates are gone, so the number of a replaced element does not raise the
    // counter.
    for (const Record *item : qAsConst(map))
        highest = qMax(highest, item->value(QStringLiteral("fiscal_id")).toInt());
    // A number the server gave an article is never handed out again here.
    raiseFiscalId(highest);
    updateMap(map);
}

Item *ItemModel::itemWithFiscalId(int id)
{
    for (Record *row : qAsConst(rows)) {
        auto *item = static_cast<Item *>(row);
        if (item->fiscalId() == id)
            return item;
    }
    return nullptr;
}

int ItemModel::columnCount(const QModelIndex &) const
{
    return 12;
}

QVariant ItemModel::data(const QModelIndex &index, int role) const
{
    // Not const, because the fiscal id column may have to number the item.
    Item *item = at(index.row());
    if (!item)
        return QVariant();
    const int column = index.column();
    if (role == Qt::DecorationRole) {
        if (column != 0)
            return QVariant();
        const QString path = item->value(QStringLiteral("icon")).toString();
        QIcon icon;
        // The item's own picture comes first; the standard ones depend on whether it has a default
        // discount.
        if (!path.isEmpty())
            icon = QIcon(path);
        else
            icon = Gui::resourceIcon(item->discountId() != 0 ? QStringLiteral(":/RES/DiscountItem.png")
                                                             : QStringLiteral(":/RES/Item.png"));
        if (item->price() <= 0) {
            // Greyed; a picture that cannot be read has no size and is shown as it is.
            const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
            if (!sizes.isEmpty())
                icon = QIcon(icon.pixmap(sizes.first(), QIcon::Disabled, QIcon::Off));
        }
        return icon;
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (column) {
    case 0:
        return item->name() + QStringLiteral("\r\n") + QString::number(item->price(), 'f', 2) + QStringLiteral("€");
    case 1:
        return item->id();
    case 2:
        return item->name();
    case 3:
        return item->value(QStringLiteral("code"));
    case 4:
        return item->value(QStringLiteral("part_number"));
    case 5:
        return item->value(QStringLiteral("tax_id"));
    case 6:
        return item->value(QStringLiteral("measure"));
    case 7:
        return item->value(QStringLiteral("price"));
    case 8:
        return item->value(QStringLiteral("icon"));
    case 9:
        return item->value(QStringLiteral("version"));
    case 10:
        return item->fiscalId();
    case 11:
        return item->value(QStringLiteral("fiscal_name"));
    default:
        return QVariant();
    }
}

QVariant ItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    // In the column order of data(), so a new column has to be added here, there and in
    // columnCount(). The limit below is taken from the array itself.
    static const char *const headers[] = { "opis",  "id",     "naziv", "šifra",   "kataloški\nbroj", "poreska\ngrupa",
                                           "mjera", "cijena", "ikona", "verzija", "fiskalni\nid",    "fiskalni\naziv" };
    if (section < 0 || section >= int(sizeof(headers) / sizeof(headers[0])))
        return QVariant();
    return QString::fromUtf8(headers[section]);
}
