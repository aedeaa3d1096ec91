/*
 * Keeps the discount rows of one line in step with the database and offers them to views as a
 * read-only table. Rows are loaded by line id and stamped with that id again before saving,
 * because a new line has none until it is stored. Deletion acts on the database at once and falls
 * back on the base class's queue when that fails.
 */
#include "documentitemdiscountmodel.h"

#include "documents/childrows.h"
#include "documents/documentslog.h"

#include <QtGlobal>

DocumentItemDiscountModel::DocumentItemDiscountModel(QObject *parent)
    : SyncTableTemplate<DocumentItemDiscount>(parent)
{
    setObjectName(QStringLiteral("DocumentItemDiscountModel"));
}

DocumentItemDiscountModel::~DocumentItemDiscountModel() = default;

void DocumentItemDiscountModel::load(int documentItemId)
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje popusta za stavku...";
    if (!loadRows(QStringLiteral("SELECT * FROM document_item_discount where document_item_id = ")
                  + QString::number(documentItemId))) {
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja popusta za stavku iz baze";
        return;
    }
    m_documentItemId = documentItemId;
}

void DocumentItemDiscountModel::setDocumentItemId(int documentItemId)
{
    m_documentItemId = documentItemId;
    for (Record *row : qAsConst(rows))
        row->insert(QStringLiteral("document_item_id"), documentItemId);
}

void DocumentItemDiscountModel::deleteRows()
{
    // An empty model would announce the range 0 to -1, which beginRemoveRows does not accept.
    if (rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, rows.size() - 1);
    // The loop still needs the pointers after the model's own list has been emptied, so it works
    // on a copy.
    const QList<Record *> removed = rows;
    rows.clear();
    idMap.clear();
    for (Record *row : removed) {
        // Taken out of the pending queues first, so that a later save neither writes a deleted row
        // nor touches one that has been released.
        updateQueue.removeAll(row);
        insertQueue.removeAll(row);
        if (row->dbDelete()) {
            releaseShared(row, this);
            continue;
        }
        qCCritical(lcDocuments) << objectName() << "Popust nije obrisan iz baze, brise se pri cuvanju" << *row;
        // The row is not released in this case, because the queue still needs it for the next
        // save.
        if (!deleteQueue.contains(row))
            deleteQueue.append(row);
    }
    endRemoveRows();
}

void DocumentItemDiscountModel::dbDetach()
{
    ChildRows::detach(*this, QStringLiteral("document_item_id"));
}

bool DocumentItemDiscountModel::equals(const DocumentItemDiscountModel *other) const
{
    if (!other || rows.size() != other->rows.size())
        return false;
    // Rates are compared in whole hundredths of a percent, so floating-point noise does not count:
    // 12.5 and 12.501 both give 1250, while 12.51 gives 1251.
    const auto cents
        = [](const Record *row) { return qRound64(row->value(QStringLiteral("percent")).toDouble() * 100); };
    for (int i = 0; i < rows.size(); ++i) {
        const Record *mine = rows.at(i);
        const Record *theirs = other->rows.at(i);
        if (mine->value(QStringLiteral("discount_id")).toInt() != theirs->value(QStringLiteral("discount_id")).toInt()
            || mine->value(QStringLiteral("apply")).toInt() != theirs->value(QStringLiteral("apply")).toInt()
            || cents(mine) != cents(theirs))
            return false;
    }
    return true;
}

void DocumentItemDiscountModel::setBaseValue(double baseValue)
{
    // A NaN never equals: it is always announced.
    if (m_baseValue == baseValue)
        return;
    m_baseValue = baseValue;
    emit baseValueChanged(m_baseValue);
}

int DocumentItemDiscountModel::columnCount(const QModelIndex &) const
{
    // Has to match the cases 0 to 5 in data().
    return 6;
}

QVariant DocumentItemDiscountModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const DocumentItemDiscount *row = at(index.row());
    if (!row)
        return QVariant();
    switch (index.column()) {
    case 0:
        return row->id();
    case 1:
        return row->value(QStringLiteral("name"));
    case 2:
        return row->value(QStringLiteral("percent"));
    case 3:
        return row->value(QStringLiteral("amount"));
    case 4:
        return row->value(QStringLiteral("document_item_id"));
    case 5:
        return row->value(QStringLiteral("discount_id"));
    default:
        return QVariant();
    }
}
