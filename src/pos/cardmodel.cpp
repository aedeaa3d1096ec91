/*
 * Holds the card table in memory and merges cards sent as JSON. instance() creates and loads the
 * shared model; update() parses the array into records and leaves the merge to the inherited
 * updateMap.
 */
#include "cardmodel.h"

#include "core/singleton.h"
#include "pos/poslog.h"

CardModel *CardModel::one = nullptr;

CardModel::CardModel(QObject *parent)
    : SyncTableTemplate<Card>(parent)
{
    setObjectName(QStringLiteral("CardModel"));
}

CardModel::~CardModel()
{
    // A separately built model must not clear the shared pointer when it goes.
    if (one == this)
        one = nullptr;
}

CardModel *CardModel::instance()
{
    return appThreadSingleton(one, [](CardModel *model) { model->load(); });
}

void CardModel::load()
{
    if (!loadRows(QStringLiteral("SELECT * FROM card")))
        qCCritical(lcPos) << objectName() << "Greska ucitavanja kartica iz baze";
}

void CardModel::update(QJsonArray array)
{
    // True means the call was passed to the model's thread, where update runs again and gets past
    // this line.
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    qCDebug(lcPos) << objectName() << "json update" << array.size();
    updateMap(recordsFromJson(array));
}

int CardModel::columnCount(const QModelIndex &) const
{
    return 4;
}

QVariant CardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const Card *card = at(index.row());
    if (!card)
        return QVariant();
    // The order fixes the column numbers, and the count must match columnCount.
    static const char *const columns[] = { "id", "code", "type", "name" };
    if (index.column() < 0 || index.column() >= 4)
        return QVariant();
    return card->value(QString::fromLatin1(columns[index.column()]));
}
