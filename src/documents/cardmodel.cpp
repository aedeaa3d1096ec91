/*
 * Keeps the cards as table rows together with a hash from code to card, which findCard uses
 * instead of scanning the rows. The hash holds plain pointers into the rows, so it has to follow
 * them: add and setData adjust it for one card, while resets, removals and merges rebuild it
 * through reindex. Code that changes a card's code directly must call reindex afterwards.
 */
#include "cardmodel.h"

#include "core/singleton.h"
#include "documents/documentslog.h"

CardModel *CardModel::one = nullptr;

CardModel::CardModel(QObject *parent)
    : SyncTableTemplate<Card>(parent)
{
    setObjectName(QStringLiteral("CardModel"));
    // The rows change under the table's own operations too (a snapshot swapped in, rows removed).
    m_resetConnection = connect(this, &QAbstractItemModel::modelReset, this, &CardModel::reindex);
    // This signal comes after the rows have left the model, so the rebuild no longer sees them.
    m_removedConnection = connect(this, &QAbstractItemModel::rowsRemoved, this, &CardModel::reindex);
}

CardModel::~CardModel()
{
    // The table releases its rows after this part is gone.
    disconnect(m_resetConnection);
    disconnect(m_removedConnection);
    m_codes.clear();
    // Only the shared instance clears the pointer; destroying another model leaves it in place.
    if (one == this)
        one = nullptr;
}

CardModel *CardModel::instance()
{
    return appThreadSingleton(one, [](CardModel *model) { model->load(); });
}

void CardModel::load()
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje kartica...";
    if (!loadRows(QStringLiteral("SELECT * FROM card"))) {
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja kartica iz baze";
        return;
    }
    // The first key of the sorted map is the smallest id, and an empty map has none to ask for.
    // With minId at 0, ids -3 and 5 lower it to -3, while ids 4 and 9 leave it at 0.
    if (!idMap.isEmpty())
        minId = qMin(minId, idMap.firstKey());
}

void CardModel::add(Card *card, bool prepend)
{
    if (!card)
        return;
    // Filed before the base class takes the row, so findCard already knows the card while that
    // runs.
    m_codes.insert(card->code(), card);
    SyncTableTemplate<Card>::add(card, prepend);
}

Card *CardModel::findCard(const QString &code, const QString &type) const
{
    // Latest filed first.
    for (auto it = m_codes.constFind(code); it != m_codes.constEnd() && it.key() == code; ++it) {
        // The code is compared again because a card may have been given another one since it was
        // filed; such an entry is skipped.
        if (it.value()->type() == type && it.value()->code() == code)
            return it.value();
    }
    return nullptr;
}

// The id lookup answers quickly; a card with id 0, or one the map does not hold under its id,
// needs the scan of all rows. The id is read from the card, so the pointer must still be valid.
bool CardModel::holds(const Card *card) const
{
    if (!card)
        return false;
    const int id = card->id();
    if (id != 0 && idMap.value(id) == card)
        return true;
    return rows.contains(const_cast<Card *>(card));
}

void CardModel::update(QJsonArray array)
{
    // The array is captured by value, so the call on the other thread works on its own copy.
    if (handedToOwnThread([this, array] { update(array); }))
        return;
    qCDebug(lcDocuments) << objectName() << "json update" << array.size();
    updateMap(recordsFromJson(array));
    reindex();
}

void CardModel::reindex()
{
    m_codes.clear();
    for (Record *row : qAsConst(rows)) {
        auto *card = static_cast<Card *>(row);
        m_codes.insert(card->code(), card);
    }
}

int CardModel::columnCount(const QModelIndex &) const
{
    return 8;
}

QVariant CardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const Card *card = at(index.row());
    if (!card)
        return QVariant();
    // Issuer and owner are given as ids for editing and as names for display; the other columns
    // are the same in both roles.
    const bool edit = role == Qt::EditRole;
    switch (index.column()) {
    case 0:
        return card->id();
    case 1:
        return card->name();
    case 2:
        return card->type();
    case 3:
        return card->code();
    case 4:
        return edit ? QVariant(card->vendorId()) : QVariant(card->vendorName());
    case 5:
        return edit ? QVariant(card->subjectId()) : QVariant(card->subjectName());
    case 6:
        return card->validFrom();
    case 7:
        return card->validUntil();
    default:
        return QVariant();
    }
}

bool CardModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    qCDebug(lcDocuments) << "cadr data changed " << index << value;
    Card *card = at(index.row());
    if (!card)
        return false;
    switch (index.column()) {
    case 0:
        card->setId(value.toInt());
        break;
    case 1:
        card->setName(value.toString());
        break;
    case 2:
        card->setType(value.toString());
        break;
    case 3:
        // The entry is removed while the card still has its old code, since that is its key.
        // Changing A1 to B2 removes the A1 entry, then files the card as the latest under B2.
        m_codes.remove(card->code(), card);
        card->setCode(value.toString());
        m_codes.insert(card->code(), card);
        break;
    case 4:
        card->setVendorId(value.toInt());
        break;
    case 5:
        card->setSubjectId(value.toInt());
        break;
    case 6:
        card->setValidFrom(value.toDateTime());
        break;
    case 7:
        card->setValidUntil(value.toDateTime());
        break;
    default:
        break;
    }
    return true;
}
