/*
 * Loads the access rows of one document into a table model and shows two of their columns.
 * loadTable builds a map of records by id, gives it to the base class and then sets the document
 * id, while setDocumentId and dbDetach leave the work on the rows to ChildRows.
 */
#include "accessmodel.h"

#include "database/baza.h"
#include "database/sqlquery.h"
#include "documents/childrows.h"
#include "documents/documentslog.h"

#include <QSqlRecord>

AccessModel::AccessModel(QObject *parent)
    : SyncTableTemplate<Access>(parent)
{
    setObjectName(QStringLiteral("AccessModel"));
}

AccessModel::~AccessModel() = default;

void AccessModel::loadTable(int documentId)
{
    qCDebug(lcDocuments) << objectName() << "Učitavanje stavki za dokument" << documentId;
    SqlQuery query(Baza::instance()->threadConnection());
    query.prepare(QStringLiteral("SELECT * FROM access WHERE document_id = :document_id"));
    query.bindValue(QStringLiteral(":document_id"), documentId);
    if (!query.exec()) {
        qCCritical(lcDocuments) << objectName() << "Greska ucitavanja pristupa za dokument " << documentId;
        return;
    }
    QMap<int, Record *> map;
    while (query.next()) {
        auto *access = new Access();
        access->loadRecord(query.record());
        // QMap::insert replaces a pointer without freeing it, so a record already stored under
        // this id is deleted first. For a new id value() is null and the delete does nothing.
        delete map.value(access->id());
        map.insert(access->id(), access);
    }
    // The rows go in first, because setDocumentId works on the rows the model holds.
    setMap(map);
    setDocumentId(documentId);
}

void AccessModel::setDocumentId(int documentId)
{
    ChildRows::setDocumentId(*this, m_documentId, documentId);
}

void AccessModel::dbDetach()
{
    ChildRows::detach(*this, QStringLiteral("document_id"));
}

int AccessModel::columnCount(const QModelIndex &) const
{
    return 9;
}

QVariant AccessModel::data(const QModelIndex &index, int role) const
{
    // Edit and display roles share the same values; other roles get nothing.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const Access *access = at(index.row());
    if (!access)
        return QVariant();
    switch (index.column()) {
    case 0:
        return access->id();
    case 1:
        return access->name();
    default:
        return QVariant();
    }
}
