/*
 * Loads the access rows of one document and keeps their document_id equal to the model's own.
 * loadTable fetches through the inherited loadRows, then passes the id to setDocumentId, which
 * writes it to the rows and stores it; dbDetach takes it out again.
 */
#include "accessmodel.h"

#include "pos/poslog.h"

AccessModel::AccessModel(QObject *parent)
    : SyncTableTemplate<Access>(parent)
{
    setObjectName(QStringLiteral("AccessModel"));
}

AccessModel::~AccessModel() = default;

void AccessModel::loadTable(int documentId)
{
    qCDebug(lcPos) << objectName() << "Učitavanje prolaza za dokument " << documentId;
    if (!loadRows(QStringLiteral("SELECT * FROM access where document_id = ") + QString::number(documentId))) {
        qCCritical(lcPos) << objectName() << "Greska ucitavanja prolaza iz baze";
        // Returning here leaves the previous id standing beside the rows it belongs to.
        return;
    }
    setDocumentId(documentId);
}

void AccessModel::setDocumentId(int documentId)
{
    for (Record *row : qAsConst(rows))
        row->insert(QStringLiteral("document_id"), documentId);
    m_documentId = documentId;
}

void AccessModel::dbDetach()
{
    for (Record *row : qAsConst(rows)) {
        row->remove(QStringLiteral("document_id"));
        row->dbDetach();
    }
    // Detached rows no longer answer to their old ids, so the id lookup is emptied while the rows
    // stay listed.
    idMap.clear();
}

int AccessModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant AccessModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const Access *access = at(index.row());
    return access ? QVariant(access->id()) : QVariant();
}
